-- A line of the title screen's saved games chosen: that slot is loaded into the game object
-- that waits in the title screen's file, the title music ends, the game moves beside the title
-- screen (so that it stays when the screen closes) and the screen closes. An
-- empty slot does nothing; a slot that does not load leaves the game as it was and the title
-- screen up with a line for the player (the log says why). A slot whose pause panel shows
-- loads paused.
local game, list = obj("hollow_hill"), obj("saves")
if not game or not list then
  log("load game: there is no game object <hollow_hill> or list <saves>")
  return
end
local slot = (tonumber(get(list, "SelectedItem")) or -1) + 1
if slot < 1 or get(game, "SaveGameExists", slot) ~= "true" then return end
-- A slot that loads names its page in CurLocation; one that does not leaves it as it is.
local before = get(game, "CurLocation") or ""
set(game, "CurLocation", "")
call(game, "Load", slot)
if get(game, "CurLocation") == "" then
  set(game, "CurLocation", before)
  set("title_note", "Text", "Slot " .. slot .. " could not be read")
  set("title_note", "Visible", true)
  return
end
-- The pause and its panel agree: a slot of a build before slots kept the pause loads running,
-- yet it holds the pause panel as it was shown; a panel shown means the game was paused.
if get("pause_note", "Visible") == "true" then call(game, "Pause") end
call("opening", "Stop")
local window = parent(obj("title"))
if window then setparent(game, window) end  -- beside the screen, among the window's own widgets
call("title", "Close")
set(game, "Visible", true)
