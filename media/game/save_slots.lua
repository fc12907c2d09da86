-- The game's Save panel: its three slot buttons show what each slot holds, or "Empty slot",
-- read from the slots whenever the panel opens. A slot chosen first gets its description,
-- the settings' Text: where the game is and when it was saved; then the game saves into it,
-- and a line says for a moment whether the slot was saved. The script stays, waiting, so that
-- the panel can call it while the game lives.
local places = {hillside = "Hillside", burrow = "Burrow", pond = "Pond", maze = "Tunnels"}

function ShowSlots()
  local game = obj("hollow_hill")
  if not game then return end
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

local noted = 0
-- The note for a few seconds (of the game's time); a later one keeps the label for itself.
local function note(text)
  noted = noted + 1
  local mine = noted
  set("game_note", "Text", text)
  set("game_note", "Visible", true)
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
