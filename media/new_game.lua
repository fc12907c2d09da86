-- "New game" on the title screen: the demo game, which waits hidden in the title screen's file,
-- starts from its own file; once its first page shows, the title music ends, the game moves
-- beside the title screen (so that it stays when the screen closes) and the screen closes. A
-- game whose file or first page does not load leaves the title screen up with a line for the
-- player for a few seconds (the log says which file).
local game = obj("hollow_hill")
if not game then
  log("new game: there is no game object <hollow_hill>")
  return
end
call(game, "StartNewGame")
local start = get(game, "CurLocation") or ""
-- The page shown is a location; one that did not load left a bare widget of its name.
local page = start ~= "" and obj(start)
if not page or get(page, "Type") ~= "location" or get(page, "Visible") ~= "true" then
  local text = "The game could not be started: its files are damaged"
  set("title_note", "Text", text)
  set("title_note", "Visible", true)
  wait(2.5)  -- a few seconds, unless a later line took it over
  if get("title_note", "Text") == text then set("title_note", "Visible", false) end
  return
end
call("opening", "Stop")
local window = parent(obj("title"))
if window then setparent(game, window) end  -- beside the screen, among the window's own widgets
call("title", "Close")
set(game, "Visible", true)
