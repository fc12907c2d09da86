-- The opening: runs once when the title screen shows. After a moment the subtitle appears.
log("intro: title screen shown")
wait(0.5)
set("subtitle", "Text", "a little adventure under the clouds")
log("intro: subtitle shown")
set(obj("intro"), "AutoPlay", false)  -- once is enough: the track stops when this returns
