-- The title screen's saved games: a line for each of the game's three slots with its
-- description, or "Empty slot", read from the slots each time the screen shows (also when a
-- game comes back to it). Choosing a line loads that slot (load_game.lua). A line said on the
-- screen before (a slot or a game that did not load) is gone when it shows again.
set("title_note", "Visible", false)
local game, list = obj("hollow_hill"), obj("saves")
if not game or not list then return end
local lines = {}
for slot = 1, 3 do
  local text = "Empty slot"
  if get(game, "SaveGameExists", slot) == "true" then
    -- The list takes commas, double quotes, braces, tabs and line ends as the ends of items.
    text = (string.gsub(get(game, "SaveGameText", slot) or "", '[,"{}\t\r\n]', " "))
    if text == "" then text = "A saved game" end
  end
  lines[slot] = "Slot " .. slot .. ": " .. text
end
-- The lines made anew: none is chosen, so the slot loaded last looks as the others do (a
-- list keeps its choice while its count of lines stays, and takes no choice of none).
set(list, "NumItems", 0)
set(list, "Strings", table.concat(lines, ","))
