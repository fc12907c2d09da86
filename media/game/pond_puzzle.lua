-- The pond page's puzzle. Each stone dropped is checked: near its own socket it settles
-- there and can no longer be picked up; near another's it goes back where it was picked up.
-- The page's line says what each drop did: a stone settled, or one that does not fit. With the
-- three in place the standing stone opens the stair at its foot. A stone lies where it can be
-- picked up again, on the page's grass: let go over the sky (the game's buttons and caption
-- lie there) or on the path west (a press there takes the path), it goes back where it was
-- picked up, and let go past the page's edge it stops at the edge (one let go outside the
-- window goes back by itself). A game saved with a stone off the page, before stones kept to
-- it, finds the stone at the page's edge when the page shows.
local sockets = {
  sun_stone = {626, 250},
  moon_stone = {626, 300},
  star_stone = {626, 350},
}
local reach = 20
local names = {sun_stone = "sun", moon_stone = "moon", star_stone = "star"}
-- Where a stone's centre may lie: on the painted grass, below the hills' line, the whole
-- stone (36 pixels across) on the 800 x 600 page.
local half = 18
local grass = {left = half, top = 180 + half, right = 800 - half, bottom = 600 - half}
local west_path = {left = 10, top = 520, right = 70, bottom = 590}  -- the hot spot's rectangle

local function clamp(value, low, high)
  return math.max(low, math.min(high, value))
end

-- Keeps a stone on the page's grass.
local function keep_on_grass(name)
  local x, y = tonumber(get(name, "PosX")), tonumber(get(name, "PosY"))
  local kept_x, kept_y = clamp(x, grass.left, grass.right), clamp(y, grass.top, grass.bottom)
  if kept_x ~= x then set(name, "PosX", kept_x) end
  if kept_y ~= y then set(name, "PosY", kept_y) end
end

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

-- The stone's centre is over the sky or on the path west.
local function cannot_lie(x, y)
  local on_path = x >= west_path.left and x <= west_path.right and y >= west_path.top and y <= west_path.bottom
  return y < grass.top - half or on_path
end

local function dropped(name)
  if cannot_lie(tonumber(get(name, "PosX")), tonumber(get(name, "PosY"))) then  -- back where it lay
    set(name, "PosX", get(name, "DragStartX"))
    set(name, "PosY", get(name, "DragStartY"))
    return
  end
  keep_on_grass(name)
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

for name in pairs(sockets) do
  if get(name, "DragMode") ~= "None" then keep_on_grass(name) end
end

while true do
  wait(3600)
end
