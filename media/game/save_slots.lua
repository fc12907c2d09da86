-- The game's Save panel: its three slot buttons show what each slot holds, or "Empty slot",
-- read from the slots whenever the panel opens. A slot chosen first gets its description,
-- the settings' Text: where the game is and when it was saved. The script stays, waiting, so
-- that the panel can call it while the game lives.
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

while true do
  wait(3600)
end
