-- "New game" on the title screen: the title music ends, the title screen closes and the demo
-- game, which waits hidden among the window's own widgets, starts from its own file.
local game = obj("hollow_hill")
if not game then
  log("new game: there is no game object <hollow_hill>")
  return
end
call("opening", "Stop")
call("title", "Close")
set(game, "Visible", true)
call(game, "StartNewGame")
