-- The test driver's page: lists the test folder's object files, runs again the one run last
-- (the driver's ActiveTests) and, on "Run", the one chosen in the list in its place,
-- remembering it in the driver's settings. A test scene is loaded into the page's stage.
local driver, list, stage = obj("testdriver"), obj("tests"), obj("stage")
local names = {}
for name in string.gmatch(get(driver, "TestNames") or "", '"(.-)"') do names[#names + 1] = name end

local function run(name)
  for _, child in ipairs(children(stage) or {}) do delete(child) end
  local scene = create(name, name, stage)
  if not scene then return end
  call(scene, "InitTree")
  log("testdriver: running " .. name)
end

function RunChosen()
  local chosen = names[(tonumber(get(list, "SelectedItem")) or -1) + 1]
  if not chosen then return end
  set(driver, "ActiveTests", chosen)
  call(driver, "SaveSettings")
  run(chosen)
end

set(list, "Strings", get(driver, "TestNames"))
local active = get(driver, "ActiveTests")
for i, name in ipairs(names) do
  if name == active then
    set(list, "SelectedItem", i - 1)
    run(name)
  end
end
while true do wait(1) end  -- the thread stays, so the buttons can call RunChosen in it
