-- The game's names of what the pointer is over: a hot spot or a stone that holds its name in
-- its Text names it in the caption over the page's own line while the pointer is on it (its
-- "OnHover" and "OnStopHover" call here); the caption goes when the pointer leaves it, and a
-- new page starts without one. The script stays, waiting, so that it can be called while the
-- game lives.
function Point(spot)
  set("spot_caption", "Text", spot and get(spot, "Text") or "")
end

function Unpoint(spot)
  -- Another one the pointer moved on to keeps the caption.
  if spot and get("spot_caption", "Text") == get(spot, "Text") then set("spot_caption", "Text", "") end
end

while true do
  wait(3600)
end
