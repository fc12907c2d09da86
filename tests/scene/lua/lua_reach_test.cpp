#include <algorithm>
#include <set>
#include <sstream>

#include "scene/lua/lua_fixture.h"

// What a script's globals reach: every function of the base library, of the standard library
// tables, of the package loaders and of an open file, as the state the server makes holds
// them. Those that go around one of the engine's boundaries (the files it creates, the log's
// standard error, the script clock, the engine's own state, the end of the program) are listed
// below, each either guarded by the engine or left reachable with why; the others are listed
// as staying inside. A function the state offers in neither list, or a listed one it no longer
// offers, fails the walk: a change that opens another library, or another Lua, is looked at.
namespace {

enum class Kept { Guarded, Reachable };

struct Around {
  const char* name;
  Kept kept;
  const char* why;  // for a guarded one: what the guard keeps
};

const Around kAround[] = {
    {"debug.sethook", Kept::Guarded, "the script clock's hook is the server's: a script cannot take it off"},
    {"debug.setupvalue", Kept::Guarded, "the engine's functions rest on no upvalue: setting one changes nothing"},
    {"io.open", Kept::Reachable, "the io library opens any path, for writing too; a script's own files"},
    {"io.output", Kept::Reachable, "the io library's default output, a file opened for writing by name"},
    {"io.write", Kept::Reachable, "writes to the default output, standard output unless io.output moved it"},
    {"io.popen", Kept::Reachable, "the io library runs a command with its output or input as a file"},
    {"io.tmpfile", Kept::Reachable, "the io library's temporary file, removed when it is closed"},
    {"file:write", Kept::Reachable, "writes to a file the script opened, or to io.stdout and io.stderr"},
    {"print", Kept::Reachable, "the base library writes to standard output, not to the log"},
    {"os.execute", Kept::Reachable, "the os library runs a shell command"},
    {"os.exit", Kept::Reachable, "the os library ends the process at once"},
    {"os.remove", Kept::Reachable, "the os library removes a file by path"},
    {"os.rename", Kept::Reachable, "the os library renames a file by path"},
    {"os.tmpname", Kept::Reachable, "the os library names a temporary file, making it empty"},
    {"os.setlocale", Kept::Reachable, "the os library sets the C library's locale for the process"},
    {"package.loadlib", Kept::Reachable, "the package library loads a native library"},
    {"package.loaders[3]", Kept::Reachable, "the package library's loader of native modules by package.cpath"},
    {"package.loaders[4]", Kept::Reachable, "the package library's loader of native submodules by package.cpath"},
    {"debug.getregistry", Kept::Guarded, "the registry keeps the server's threads: a script gets a table of its own"},
};

// The rest, by where the state holds them: they read, compute, or change only what the script
// itself holds.
const char* const kInside[] = {
    // the engine's globals
    "obj create delete call get set children parent setparent log wait fork connect require dumpstack",
    // the base library
    "assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile loadstring module "
    "newproxy next pairs pcall rawequal rawget rawset select setfenv setmetatable tonumber tostring type "
    "unpack xpcall",
    "coroutine.create coroutine.resume coroutine.running coroutine.status coroutine.wrap coroutine.yield",
    "string.byte string.char string.dump string.find string.format string.gfind string.gmatch string.gsub "
    "string.len string.lower string.match string.rep string.reverse string.sub string.upper",
    "table.concat table.foreach table.foreachi table.getn table.insert table.maxn table.remove table.setn "
    "table.sort",
    "math.abs math.acos math.asin math.atan math.atan2 math.ceil math.cos math.cosh math.deg math.exp "
    "math.floor math.fmod math.frexp math.ldexp math.log math.log10 math.max math.min math.mod math.modf math.pow "
    "math.rad math.random math.randomseed math.sin math.sinh math.sqrt math.tan math.tanh",
    // reading files by path and the standard streams' own operations
    "io.close io.flush io.input io.lines io.read io.type",
    "file:close file:flush file:lines file:read file:seek file:setvbuf file:__gc file:__tostring",
    "os.clock os.date os.difftime os.getenv os.time",
    "package.seeall package.loaders[1] package.loaders[2]",
    "debug.debug debug.getfenv debug.gethook debug.getinfo debug.getlocal debug.getmetatable "
    "debug.getupvalue debug.setfenv debug.setlocal debug.setmetatable debug.traceback",
};

// Every function the globals hold, one level into each table, the package loaders and an open
// file's operations.
const char* const kWalk = R"(
local names = {}
for key, value in pairs(_G) do
  if type(value) == 'function' then names[#names + 1] = key
  elseif type(value) == 'table' and value ~= _G then
    for name, inner in pairs(value) do
      if type(inner) == 'function' then names[#names + 1] = key .. '.' .. name end
    end
  end
end
for at, loader in ipairs(package.loaders) do names[#names + 1] = 'package.loaders[' .. at .. ']' end
for name, operation in pairs(getmetatable(io.stdout).__index) do
  if type(operation) == 'function' then names[#names + 1] = 'file:' .. name end
end
table.sort(names)
return table.concat(names, ' ')
)";

std::set<std::string> Words(const std::string& text) {
  std::istringstream words(text);
  std::set<std::string> found;
  for (std::string word; words >> word;) found.insert(word);
  return found;
}

}  // namespace

TEST_F(LuaTest, WhatAScriptReachesAroundTheBoundariesIsListed) {
  const std::set<std::string> offered = Words(Run(kWalk));
  ASSERT_FALSE(offered.empty());
  std::set<std::string> listed;
  for (const char* line : kInside) listed.merge(Words(line));
  for (const Around& around : kAround) {
    EXPECT_TRUE(offered.contains(around.name)) << around.name << " is listed but the state no longer offers it";
    listed.insert(around.name);
  }
  for (const std::string& name : offered) {
    EXPECT_TRUE(listed.contains(name)) << name
                                       << " is offered to scripts and listed nowhere: say whether it goes around "
                                          "a boundary, and if it does, how it is kept";
  }
}

// Each guard holds: the script goes on, the engine's clock and functions as they were.
TEST_F(LuaTest, TheGuardedFunctionsLeaveTheEngineAsItWas) {
  const struct {
    const char* name;
    const char* text;
    const char* result;
    const char* logged;  // the end of the one line logged, or null for none
  } cases[] = {
      {"debug.sethook", "debug.sethook() return tostring(debug.gethook() ~= nil)", "true",
       ": debug.sethook is not for scripts: the script clock stays"},
      {"debug.setupvalue", "debug.setupvalue(get, 1, 0) return get(obj('a'), 'Name')", "a", nullptr},
      {"debug.getregistry", "return tostring(next(debug.getregistry()) == nil)", "true",
       ": debug.getregistry is not for scripts: the engine keeps its threads there"},
  };
  size_t guarded = 0;
  for (const Around& around : kAround) guarded += around.kept == Kept::Guarded ? 1 : 0;
  EXPECT_EQ(std::size(cases), guarded) << "each guarded function has its case here";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(std::any_of(std::begin(kAround), std::end(kAround), [&](const Around& around) {
      return around.kept == Kept::Guarded && std::string(around.name) == c.name;
    }));
    LogCapture log;
    EXPECT_EQ(Run(c.text), c.result);
    const std::vector<std::string> messages = log.Messages();
    if (c.logged) {
      ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
      EXPECT_TRUE(messages[0].ends_with(c.logged)) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    }
  }
}
