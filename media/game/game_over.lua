-- Back to the title screen, from the pause panel's button or after the ending: the game's
-- time runs again (so the next game does not start paused), its page closes (its sounds
-- stop), its cursor goes (the system's pointer shows again over the title screen), the Save
-- and Pause buttons and Escape that the ending took away are back for the next game, the game
-- hides and waits among the window's widgets as it did before, and the title screen shows
-- with its music and the saved games as they are now.
local game = obj("hollow_hill")
if not game then
  log("game over: there is no game object <hollow_hill>")
  return
end
call(game, "Unpause")
set("pause_note", "Visible", false)
set("save_panel", "Visible", false)
for _, name in ipairs({"save_button", "pause_button", "escape"}) do set(name, "Visible", true) end
set("spot_caption", "Text", "")
call(game, "CloseCurLocation")
local cursor = obj("GameCursor")
if cursor then delete(cursor) end
set(game, "Visible", false)
call("title", "Show")
