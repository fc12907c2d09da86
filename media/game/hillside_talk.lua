-- The hillside page's answers to the player, run by name when its hot spots call them. The
-- script stays, waiting, so that they can be called while the page lives.
function LookAtWindow()
  log("hillside: the window glows; someone is home")
  set("hill_hint", "Text", "The window glows: someone is home")
end
function LookAtEastWindow()
  log("hillside: a table laid for two behind the other window")
  set("hill_hint", "Text", "Behind this window, a table laid for two")
end
while true do
  wait(3600)
end
