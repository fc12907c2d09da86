-- A line of the title screen's saved games chosen: that slot is loaded into the game object
-- that waits in the title screen's file, the title music ends, the game moves beside the title
-- screen (so that it stays when the screen closes) and the screen closes. A line listed as
-- an empty slot does nothing; a slot that does not load, or that was removed or emptied since
-- it was listed, leaves the game as it was and the title screen up with a line for the
-- player for a few seconds (the log says why a slot did not load). A slot whose pause panel
-- shows loads paused.
local game, list = obj("hollow_hill"), obj("saves")
if not game or not list then
  log("load game: there is no game object <hollow_hill> or list <saves>")
  return
end
local slot = (tonumber(get(list, "SelectedItem")) or -1) + 1
if slot < 1 then return end

-- The line for the player, gone after 2.5 seconds unless a later one took it over.
local function note(text)
  set("title_note", "Text", text)
  set("title_note", "Visible", true)
  wait(2.5)
  if get("title_note", "Text") == text then set("title_note", "Visible", false) end
end

if get(game, "SaveGameExists", slot) ~= "true" then
  local line = children(list)[slot]
  local listed = line and get(line, "Text") or ""
  if listed ~= "" and listed ~= "Slot " .. slot .. ": Empty slot" then
    note("Slot " .. slot .. " is no longer there")  -- removed or emptied since it was listed
  end
  return
end
-- A slot that loads names its page in CurLocation; one that does not leaves it as it is.
local before = get(game, "CurLocation") or ""
set(game, "CurLocation", "")
call(game, "Load", slot)
if get(game, "CurLocation") == "" then
  set(game, "CurLocation", before)
  note("Slot " .. slot .. " could not be read")
  return
end
-- A slot of the oldest builds holds a game without three pieces that this build's scripts
-- use: the shade under the pause panel that keeps the page's clicks while the game is paused,
-- the line that says whether a save was made, and the caption of the spot pointed at (here
-- none: nothing in such a game names a spot). They are made as this build has them.
-- Whether the parent holds a child of the name (a game saved by the oldest builds lacks a few).
local function holds(parent, name)
  for _, child in ipairs(parent and children(parent) or {}) do
    if get(child, "Name") == name then return true end
  end
  return false
end
local pause = holds(game, "pause_note") and obj("pause_note")
if pause and not holds(pause, "pause_shade") then
  local kept = children(pause)
  local shade = create("panel", "pause_shade", pause)
  -- Over the whole game, from the panel's own corner; behind the panel's words and buttons.
  local at = {}
  for number in string.gmatch(get(pause, "Extents") or "", "-?[%d.]+") do at[#at + 1] = tonumber(number) end
  local whole = get(game, "Extents") or "0, 0, 800, 600"
  local size = {}
  for number in string.gmatch(whole, "-?[%d.]+") do size[#size + 1] = tonumber(number) end
  set(shade, "Extents", -(at[1] or 0) .. ", " .. -(at[2] or 0) .. ", " .. (size[3] or 800) .. ", " .. (size[4] or 600))
  set(shade, "ConsumeEvents", true)
  -- Last among their parent's children, they hear a click before the shade: the panel's own
  -- words and buttons, and the Save and Pause buttons and the Save panel, in reach as here.
  local function to_last(object, parent_now, aside)
    setparent(object, aside)
    setparent(object, parent_now)
  end
  for _, child in ipairs(kept) do to_last(child, pause, game) end
  for _, name in ipairs({"pause_button", "save_button", "save_panel"}) do
    if holds(game, name) then to_last(obj(name), game, pause) end
  end
end
if not holds(game, "game_note") and holds(obj("save_panel"), "save_title") then
  local line = create(obj("save_title"), "game_note", game)
  set(line, "Visible", false)
  set(line, "Extents", "496, 136, 296, 30")
  set(line, "BgColor", "0xe0101020")
  set(line, "TextXAlign", "Center")
  set(line, "TextYAlign", "Center")
  set(line, "FgColor", "0xfff3c27a")
end
if not holds(game, "spot_caption") then create("label", "spot_caption", game) end
-- The pause and its panel agree: a slot of a build before slots kept the pause loads running,
-- yet it holds the pause panel as it was shown; a panel shown means the game was paused.
if get("pause_note", "Visible") == "true" then call(game, "Pause") end
call("opening", "Stop")
local window = parent(obj("title"))
if window then setparent(game, window) end  -- beside the screen, among the window's own widgets
call("title", "Close")
set(game, "Visible", true)
