-- The game's Save panel: its three slot buttons show what each slot holds, or "Empty slot",
-- read from the slots whenever the panel opens. A slot chosen gets its description, the
-- settings' Text: where the game is and when, taken as the game saves into it; a line then
-- says for a moment, paused or not, whether the slot was saved. The script stays, waiting, so
-- that the panel can call it while the game lives.
local places = {hillside = "Hillside", burrow = "Burrow", pond = "Pond", maze = "Tunnels"}
local noted = 0  -- counts the notes: a later one, or the panel opening, takes the label over
local noted_at = 0  -- os.time() when the last note showed
local watched = nil  -- a slot button of a game of the oldest builds, pressed (see Describe)
-- The game says "SaveGameExists" after each save that reached the disk, and only then.
local saved = false
function SlotWritten()
  saved = true
end
local game = obj("hollow_hill")
if game then connect(game, "SaveGameExists", "SlotWritten") end
-- Whether the game is one of the oldest builds', whose slot buttons save without this
-- script: its Save panel holds the slots itself, with no box of their own.
local function oldest()
  for _, child in ipairs(children("save_panel") or {}) do
    if get(child, "Name") == "save_box" then return false end
  end
  return true
end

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

-- The button watched let go: over it, the panel closed and the game saved into its slot, or
-- could not; elsewhere the panel stays and nothing was saved.
local function watch_older_save()
  local button = watched
  while watched == button and get(button, "Pressed") == "true" do wait(0) end
  if watched ~= button then return end
  watched = nil
  if get("save_panel", "Visible") == "true" then return end
  local slot = tonumber(get(button, "Tag")) or 0
  note(saved and ("Slot " .. slot .. " saved") or ("Slot " .. slot .. " could not be saved"))
end

-- The description, as the game saves. A slot button calls it at its press, with itself: the
-- builds before described a slot there. A slot button of a game saved by the oldest builds
-- then saves at its release without this script: its release is watched, to say whether that
-- slot was saved, and while it is held the description follows the page shown (see
-- PageShown), so that the slot is described where it is saved. Every other slot button saves
-- through SaveInto, which describes the slot and says whether it was saved.
function Describe(button)
  local game = obj("hollow_hill")
  if not game then return end
  local page = get(game, "CurLocation") or ""
  set("gamesettings", "Text", (places[page] or page) .. " - " .. os.date("%d %b %H:%M"))
  if button and oldest() then
    watched = button
    saved = false
    watch_older_save()  -- waits in the press's own call
  end
end

-- Another page shown while a slot button is held: the slot is described anew, for the older
-- button that saves at its release without describing.
function PageShown()
  if watched then Describe() end
end
if game then connect(game, "CurLocation", "PageShown") end

-- A slot button released: the game saved into the slot of its Tag.
function SaveInto(button)
  local game = obj("hollow_hill")
  if not game or not button then return end
  local slot = tonumber(get(button, "Tag")) or 0
  set("game_note", "Visible", false)  -- not saved with the game
  saved = false
  watched = nil
  Describe()  -- the page saved, whichever the game was on when the button was pressed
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
