-- The opening: runs once when the boot file starts. It waits a moment, marks the scenery
-- as shown and hides the reference that draws it a second time.
log("intro: started")
wait(0.5)
local scenery = obj("scenery")
set(scenery, "Tag", 2)
log("intro: scenery is now tag " .. get(scenery, "Tag"))
wait(0.25)
set("echo", "Visible", false)
log("intro: echo hidden, " .. #children("qorbex") .. " objects in the boot tree")
set(obj("intro"), "AutoPlay", false)  -- once is enough: the track stops when this returns
