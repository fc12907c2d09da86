-- The burrow page's host. Walking up to him, he greets the player by the name typed on the
-- title screen (the game's "player") and tells where to look next: the standing stone by the
-- pond until its stones are back (its stair, opened, is then the way on). When the player has
-- come up from the tunnels (the round door there sets "way_found" and takes Save, Pause and
-- Escape away at once), he has a last word, "The end" shows alone (the page's line goes, and
-- Save, Pause and Escape stay away until the way back to the title screen restores them), and
-- the game goes back to the title screen. The script stays, waiting, so that Greet can be
-- called while the page lives.
-- The name as his lines say it: a name of more than 12 characters (UTF-8: a character starts
-- at each byte that is no continuation byte) by its first 11 and "...", so that a line with
-- it stays inside its box however long a name the title screen took or a slot kept.
local function player_name()
  local name = get("player", "CharName") or ""
  if name == "" then name = "wanderer" end
  local starts = {}
  for at in string.gmatch(name, "()[^\128-\191]") do starts[#starts + 1] = at end
  if #starts > 12 then name = string.sub(name, 1, starts[12] - 1) .. "..." end
  return name
end

local said = 0
-- The host's line for a few seconds; a later line keeps the box for itself.
local function say(text, seconds)
  said = said + 1
  local mine = said
  set("speech", "Text", text)
  set("speech", "Visible", true)
  wait(seconds)
  if said == mine then set("speech", "Visible", false) end
end

function Greet()
  say("Come in, " .. player_name() .. ", sit by the lamp!", 4)
  if get("stair", "Enabled") == "true" then
    say("The stone's stair leads down; the tunnels come up in here", 6)
  else
    say("Our standing stone, by the pond to the east, lost its stones", 6)
  end
end

local function the_end()
  wait(1)  -- the page fades in first
  set("burrow_hint", "Text", "")
  set("spot_caption", "Text", "")
  for _, name in ipairs({"save_button", "pause_button", "escape", "save_panel"}) do set(name, "Visible", false) end
  say("You found the way up, " .. player_name() .. "! The stone is whole again.", 4)
  set("end_thanks", "Text", "Thank you for playing, " .. player_name())
  set("end_card", "Visible", true)
  wait(5)
  set("end_card", "Visible", false)
  call("leave_game", "Play")
end

-- A line of his shown as the page's script begins came with a slot saved while he spoke: the
-- time it had left went with the game that saved it, so it goes.
set("speech", "Visible", false)

-- A slot saved while the ending ran ("2": builds before this one offered Save in its first
-- second) ends again when it is loaded, rather than leave a game that no longer ends.
local ending = get("way_found", "Value") == "2"
while true do
  if ending or get("way_found", "Value") == "1" then
    ending = false
    set("way_found", "Value", "2")  -- once
    log("burrow: the way up was found; the adventure ends")
    the_end()
  end
  wait(0.25)
end
