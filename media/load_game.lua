-- A line of the title screen's saved games chosen: that slot is loaded into the game object
-- that waits among the window's widgets, the title music ends and the title screen closes. An
-- empty slot does nothing; a slot that does not load (the log says why) leaves the game
-- untouched and the title screen as it is.
local game, list = obj("hollow_hill"), obj("saves")
if not game or not list then
  log("load game: there is no game object <hollow_hill> or list <saves>")
  return
end
local slot = (tonumber(get(list, "SelectedItem")) or -1) + 1
if slot < 1 or get(game, "SaveGameExists", slot) ~= "true" then return end
call(game, "Load", slot)
if get(game, "CurLocation") == "" then return end  -- still the waiting object: nothing loaded
call("opening", "Stop")
call("title", "Close")
set(game, "Visible", true)
