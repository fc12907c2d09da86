-- The pond page's puzzle. Each stone dropped is checked: near its own socket it settles
-- there and can no longer be picked up; near another's it goes back where it was picked up.
-- The page's line says what each drop did: a stone settled, or one that does not fit. With the
-- three in place the standing stone opens the stair at its foot.
local sockets = {
  sun_stone = {626, 250},
  moon_stone = {626, 300},
  star_stone = {626, 350},
}
local reach = 20
local names = {sun_stone = "sun", moon_stone = "moon", star_stone = "star"}

local function near(x, y, socket)
  return math.abs(x - socket[1]) < reach and math.abs(y - socket[2]) < reach
end

-- A settled stone has lost its drag: the stones keep the puzzle's state, so a game saved
-- half way goes on after a load from where it was.
local function whole()
  for name in pairs(sockets) do
    if get(name, "DragMode") ~= "None" then return false end
  end
  return true
end

local function dropped(name)
  local x, y = tonumber(get(name, "PosX")), tonumber(get(name, "PosY"))
  local own = sockets[name]
  if near(x, y, own) then
    set(name, "PosX", own[1])
    set(name, "PosY", own[2])
    set(name, "Rotation", 0)
    set(name, "DragMode", "None")
    if whole() then
      set("stair_open", "Visible", true)
      set("stair", "Enabled", true)
      set("pond_hint", "Text", "The stone is whole: a stair opens at its foot")
    else
      set("pond_hint", "Text", "The " .. names[name] .. " stone sits in its socket")
    end
    return
  end
  for other, socket in pairs(sockets) do
    if other ~= name and near(x, y, socket) then
      set(name, "PosX", get(name, "DragStartX"))
      set(name, "PosY", get(name, "DragStartY"))
      set("pond_hint", "Text", "That stone does not fit there")
      return
    end
  end
end

function SunDropped() dropped("sun_stone") end
function MoonDropped() dropped("moon_stone") end
function StarDropped() dropped("star_stone") end

while true do
  wait(3600)
end
