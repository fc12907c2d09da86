-- The hillside page's answers to the player, run by name when its hot spots call them. The
-- script stays, waiting, so that they can be called while the page lives.
function LookAtWindow()
  log("hillside: the window glows; someone is home")
  set("hill_hint", "Text", "The window glows: someone is home")
end
while true do
  wait(3600)
end
