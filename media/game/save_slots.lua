-- The game's Save panel: its three slot buttons show what each slot holds, or "Empty slot",
-- read from the slots whenever the panel opens. A slot chosen first gets its description,
-- the settings' Text: where the game is and when it was saved; then the game saves into it,
-- and a line says for a moment, paused or not, whether the slot was saved. The script stays,
-- waiting, so that the panel can call it while the game lives.
local places = {hillside = "Hillside", burrow = "Burrow", pond = "Pond", maze = "Tunnels"}
local noted = 0  -- counts the notes: a later one, or the panel opening, takes the label over
local noted_at = 0  -- os.time() when the last note showed

function ShowSlots()
  local game = obj("hollow_hill")
  if not game then return end
  noted = noted + 1  -- the last note goes: the panel shows what the slots hold
  set("game_note", "Visible", false)
  for slot = 1, 3 do
    local text = "Empty slot"
    if get(game, "SaveGameExists", slot) == "true" then
      text = get(game, "SaveGameText", slot) or ""
      if text == "" then text = "A saved game" end
    end
    set("save_slot" .. slot, "Text", text)
  end
end

function Describe()
  local game = obj("hollow_hill")
  if not game then return end
  local page = get(game, "CurLocation") or ""
  set("gamesettings", "Text", (places[page] or page) .. " - " .. os.date("%d %b %H:%M"))
end

-- The game says "SaveGameExists" after each save that reached the disk, and only then.
local saved = false
function SlotWritten()
  saved = true
end
local game = obj("hollow_hill")
if game then connect(game, "SaveGameExists", "SlotWritten") end

-- The note's clock, a thread of its own: wait(0) comes back at every frame, the paused ones
-- too, so the note goes after its time also while the game's time stands still.
function NoteClock()
  local mine = noted
  while noted == mine and os.time() - noted_at < 3 do wait(0) end
  if noted == mine then set("game_note", "Visible", false) end
end

-- The note for a few seconds, paused or not: 2.5 of the game's time, or by the clock while
-- the game is paused.
local function note(text)
  noted = noted + 1
  local mine = noted
  noted_at = os.time()
  set("game_note", "Text", text)
  set("game_note", "Visible", true)
  fork("NoteClock")
  wait(2.5)
  if noted == mine then set("game_note", "Visible", false) end
end

-- A slot button released: the game saved into the slot of its Tag.
function SaveInto(button)
  local game = obj("hollow_hill")
  if not game or not button then return end
  local slot = tonumber(get(button, "Tag")) or 0
  set("game_note", "Visible", false)  -- not saved with the game
  saved = false
  call(game, "Save", slot)
  if saved then
    note("Slot " .. slot .. " saved")
  else
    note("Slot " .. slot .. " could not be saved")
  end
end

while true do
  wait(3600)
end
