-- The walk on the title screen: the figure goes round the path for ever at a walking pace,
-- facing the way it goes. The path's marker does the measuring; the script moves it on by
-- the time that has passed and puts the figure where it is.
local path, figure = obj("walk_path"), obj("figure")
local step = 1 / 50   -- seconds between two moves: one a frame
local pace = 1.1      -- units a second, the stride of the walk animation
local length = tonumber(get(path, "Length")) or 0
local number = "([-+%d.eE]+)"
local t = 0
while length > 0 do
  set(path, "MarkerT", (t * pace / length) % 1)
  local dx, dy = string.match(get(path, "MarkerDir") or "", number .. "[^-+%d.eE]+" .. number)
  set(figure, "Position", "{" .. get(path, "MarkerPosX") .. ", " .. get(path, "MarkerPosY") .. ", 0}")
  if dx then set(figure, "Rotation", "{0, 0, " .. math.deg(math.atan2(tonumber(dy), tonumber(dx))) .. "}") end
  wait(step)
  t = t + step
end
