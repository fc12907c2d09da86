/*
 * Runs Lua chunks through the LuaTest fixture with the script track as context and checks, for
 * each chunk, the text it returns and what the Lua globals log: finding objects, reading and
 * writing members, calling methods, creating, moving and deleting objects, and the log, wait,
 * fork, connect, require and dumpstack functions. Most tests feed tables of cases to
 * LuaGlobalsTest::Check, which runs each case under its own log capture. Some tests hang the Lua
 * server itself under root so that scripts can find it by name, and they detach and release it at
 * the end. Others push values straight onto the server's lua_State to give the globals references
 * the server never handed out.
 */
#include "scene/lua/lua_fixture.h"
#include "scene/lua/lua_state.h"

namespace {

// One row of a Check table; only the first log message is compared, so further lines from the same
// chunk are not checked, while a null logged demands an empty log.
struct Case {
  const char* text;    // a chunk run with the track as context
  const char* result;  // the text of what it returned
  const char* logged;  // the first log message, or null for none
};

}  // namespace

class LuaGlobalsTest : public LuaTest {
 protected:
  // A new LogCapture for each case keeps an earlier case's messages out of the check, and on
  // failure the whole log is printed.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      LogCapture log;
      EXPECT_EQ(Run(c.text), c.result) << c.text;
      if (c.logged) {
        // ASSERT ends the test here, so Messages()[0] is never read from an empty list.
        ASSERT_FALSE(log.Messages().empty()) << c.text;
        EXPECT_EQ(log.Messages()[0], c.logged) << c.text;
      } else {
        EXPECT_TRUE(log.Messages().empty()) << c.text << ": " << ::testing::PrintToString(log.Messages());
      }
    }
  }
};

// children('root') holds track, a and b in the order they were added, so the count is 3 and t[2]
// is "a"; a name that is not found gives nil with no message, and a root's parent is nil.
TEST_F(LuaGlobalsTest, FindingObjects) {
  Check({
      {"return get(obj('a'), 'Name')", "a", nullptr},
      {"return get(obj('a', 'b'), 'Name')", "a", nullptr},
      {"return get(obj('a', obj('root')), 'Name')", "a", nullptr},
      {"return obj('nobody')", "<nil>", "LUA: Could not find object by name: nobody (script <command line>, line 1)"},
      {"return obj()", "<nil>",
       "LUA: Incorrect command usage: <obj>. Must be: obj( <objectName>[, <contextObjectRef> | <contextObjectName>] ) (script <command line>, line 1)"},
      {"return obj({})", "<nil>",
       "LUA: Incorrect command usage: <obj>. Must be: obj( <objectName>[, <contextObjectRef> | <contextObjectName>] ) (script <command line>, line 1)"},
      {"return get(parent(obj('a')), 'Name')", "root", nullptr},
      {"return parent('root')", "<nil>", nullptr},  // a root has no parent
      {"return parent()", "<nil>", "LUA: Incorrect command usage: <parent>. Function takes 1 argument, but 0 is provided (script <command line>, line 1)"},
      {"local t = children('root') return #t .. get(t[2], 'Name')", "3a", nullptr},
      {"return children('nobody')", "<nil>", nullptr},
      {"return children(1, 2)", "<nil>",
       "LUA: Incorrect command usage: <children>. Function takes 1 argument (<objectRef>|<objectName>), but 2 is provided (script <command line>, line 1)"},
  });
}

// A nil value clears the track's Script to the empty text; a failed get or a wrong argument count
// returns nil, while a failed set or call returns nothing, so its result text is empty.
TEST_F(LuaGlobalsTest, MembersAndMethods) {
  Check({
      {"set('a', 'Tag', 12) return get('a', 'Tag')", "12", nullptr},
      {"set('a', 'Visible', false) return get('a', 'Visible')", "false", nullptr},
      {"set('track', 'Script', nil) return get('track', 'Script')", "", nullptr},
      {"return get('a', 'Nothing')", "<nil>", "LUA: Could not get property 'Nothing' for object 'a' of type 'object'. (script <command line>, line 1)"},
      {"return get(nil, 'Name')", "<nil>", "LUA: Trying to call <get> for the nil object (script <command line>, line 1). Nil is returned."},
      {"return get('a')", "<nil>",
       "LUA: Incorrect command usage: <get>. Function takes 2 or 3 arguments (<objectRef>|<objectName>, <propName>, [tag]), but 1 is provided (script <command line>, line 1)"},
      {"set('a', 'Nothing', 1)", "", "LUA: Could not set property 'Nothing' for object 'a' of type 'object'. (script <command line>, line 1)"},
      {"set(nil, 'Tag', 1)", "", "LUA: Trying to call <set> for the nil object (script <command line>, line 1)."},
      {"return set('a', 'Tag')", "<nil>",
       "LUA: Incorrect command usage: <set>. Function takes 3 or 4 arguments (<objectRef>|<objectName>, <propName>, <val>, [tag]), but 2 is provided (script <command line>, line 1)"},
      {"call('track', 'Play') return get('track', 'Playing')", "true", nullptr},
      {"call('a', 'Nothing')", "", "LUA: Could not call method 'Nothing' for object 'a' of type 'object'. (script <command line>, line 1)"},
      {"call('nobody', 'Play')", "", "LUA: Method <call> refers to non-existing object: nobody (script <command line>, line 1)"},
      {"call(nil, 'Play')", "", "LUA: Trying to call <call> for the nil object (script <command line>, line 1)"},
      {"call('a')", "",
       "LUA: Incorrect command usage: <call>. Function takes 2 to 3 arguments (object|objectName, funcName, [tag]), but 1 is provided (script <command line>, line 1)"},
      // Tags out of the int range, or not numbers, do not reach the member as garbage.
      {"call('track', 'Dispatch', 0/0) call('track', 'Dispatch', 1e300) call('track', 'Dispatch', -1e300)", "", nullptr},
  });
}

// The AddRef before AddChild is balanced by the RemoveChild and Release at the end of the test.
TEST_F(LuaGlobalsTest, MakingMovingAndDeletingObjects) {
  lua->AddRef();
  root->AddChild(lua);  // so "obj('lua')" finds the server
  // The cases share the tree and run in order: "made" is created under the track, which is the
  // context, then moved under "b" and deleted; root's count of 4 is track, a, b and lua, and it
  // stays 4 after b is "moved" to the parent it already has.
  Check({
      {"local o = create('object', 'made') return get(parent(o), 'Name') .. get(o, 'Name')", "trackmade", nullptr},
      {"local o = create('object', 'loose', obj('a')) return get(parent(o), 'Name')", "a", nullptr},
      {"return create('nothing')", "<nil>", "LUA: Cannot create an object because of unknown class (or filename): nothing (script <command line>, line 1)"},
      {"return create({})", "<nil>",
       "LUA: Incorrect command usage: <create>. Argument 1 is a class or file name, or a template object; it was given "
       "a table (script <command line>, line 1)"},
      {"return create()", "<nil>",
       "LUA: Incorrect command usage: <create>. Must be: create( <className or fileName> | <templateObject>, [<newName>, <parentObject>] ) (script <command line>, line 1)"},
      {"setparent(obj('made'), obj('b')) return get(parent('made'), 'Name')", "b", nullptr},
      {"setparent(obj('b'), obj('made'))", "", "LUA: <setparent> cannot move <b> below itself (script <command line>, line 1)"},
      {"setparent(obj('b'), obj('root')) return #children('root')", "4", nullptr},  // its parent already
      {"setparent(obj('made'))", "", "LUA: Incorrect command usage: <setparent>. Function takes 2 arguments, but 1 is provided (script <command line>, line 1)"},
      {"delete(obj('made')) return obj('made')", "<nil>", "LUA: Could not find object by name: made (script <command line>, line 1)"},
      {"delete(obj('lua'))", "", "LUA: <delete> cannot delete <lua>: it holds the Lua server (script <command line>, line 1)"},
      {"delete()", "", "LUA: Incorrect command usage: <delete>. Function takes 1 object ref argument, but 0 is provided (script <command line>, line 1)"},
      {"delete('a') return #children('root')", "4",  // a name is not a reference
       "LUA: Incorrect command usage: <delete>. Argument 1 is an object reference; it was given the text \"a\" "
       "(script <command line>, line 1)"},
      {"setparent(obj('loose'), nil) return #children('a')", "0", nullptr},
  });
  root->RemoveChild(lua);
  lua->Release();
}

// A reference to a deleted object, a reference to memory reused by a new object, and a light
// userdata never handed out must all read as no object, with a message and no crash.
TEST_F(LuaGlobalsTest, StaleAndForgedReferencesGiveNil) {
  lua->AddRef();
  root->AddChild(lua);  // so "obj('lua')" finds it
  Check({
      {"local o = obj('b') delete(o) return get(o, 'Name')", "<nil>",
       "LUA: <get> was given a reference to an object that does not exist (script <command line>, line 1)"},
      {"local o = create('object', 'gone') delete(o) set(o, 'Tag', 1) call(o, 'Render') return children(o)",
       "<nil>", "LUA: <set> was given a reference to an object that does not exist (script <command line>, line 1)"},
  });
  // The memory of a deleted object taken by the next one: the old reference still reads as
  // none, and the new object as itself.
  Check({
      {"local o = create('object', 'first') delete(o) local n = create('object', 'second') "
       "return get(n, 'Name') .. tostring(get(o, 'Name'))",
       "secondnil", "LUA: <get> was given a reference to an object that does not exist (script <command line>, line 1)"},
  });
  // A parent that is gone, forged or no reference at all leaves the child where it is.
  Check({
      {"local p = create('object', 'p') delete(p) setparent(obj('a'), p) return get(parent('a'), 'Name')", "root",
       "LUA: <setparent> was given a reference to an object that does not exist (script <command line>, line 1)"},
      {"setparent(obj('a'), 'b') return get(parent('a'), 'Name')", "root",
       "LUA: Incorrect command usage: <setparent>. Argument 2 is an object reference; it was given the text \"b\" (script <command line>, line 1)"},
      {"setparent(obj('a'), {}) return get(parent('a'), 'Name')", "root",
       "LUA: Incorrect command usage: <setparent>. Argument 2 is an object reference; it was given a table (script <command line>, line 1)"},
  });
  // A light userdata the server never handed out.
  lua_State* state = lua->MainState();
  // The address of a local int stands for a reference the server never issued; get rejects it,
  // treats it as nil, and logs both steps, and neither message carries a line number.
  int forged = 0;
  lua_getglobal(state, "get");
  lua_pushlightuserdata(state, &forged);
  lua_pushstring(state, "Name");
  LogCapture log;
  // Calls get with two arguments and one result; settop 0 afterwards empties the stack, so the
  // next call starts from an empty stack.
  lua_call(state, 2, 1);
  EXPECT_TRUE(lua_isnil(state, -1));
  lua_settop(state, 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: <get> was given a reference to an object that does not exist (script <command line>)",
                                                      "LUA: Trying to call <get> for the nil object (script <command line>). Nil is returned."}));
  // A class's prototype is the registry's.
  lua_getglobal(state, "delete");
  // The prototype comes from the class registry; delete refuses it and shows its empty name as <>.
  lua->PushObject(state, JObject::class_info_->Prototype());
  log.Clear();
  lua_call(state, 1, 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: <delete> cannot delete <>: it is a class prototype (script <command line>)"}));
  root->RemoveChild(lua);
  lua->Release();
}

// log writes script text as given, never as a format, and escapes line breaks and zero bytes;
// require('helpers') finds the file already loaded as lib/helpers.lua and runs it again, so
// "loaded" is logged once more.
TEST_F(LuaGlobalsTest, LogWaitForkConnectRequireDumpstack) {
  folder.WriteFile("media/lib/helpers.lua", "function Helper() return 'helped' end log('loaded')");
  // The file is written after the fixture indexed media, so Rescan is needed before require can
  // find lib/helpers.lua.
  Rescan();
  Check({
      {"log('%s %d %n')", "", "LUA: %s %d %n"},  // script text is never a format
      {"log(5)", "", "LUA: 5"},
      // A script's text stays on its line, whole: a line break or a zero byte in it is escaped.
      {"log('a\\n00:00:01 ERROR:   lost')", "", "LUA: a\\x0a00:00:01 ERROR:   lost"},
      {"log('before\\0after')", "", "LUA: before\\x00after"},
      {"log({})", "", "LUA: Incorrect command usage: <log>. Function expects 1 string argument, for example: log('hello, world!') (script <command line>, line 1)"},
      {"log()", "", "LUA: Incorrect command usage: <log>. Function takes 1 string argument, but 0 is provided (script <command line>, line 1)"},
      {"wait()", "", "LUA: Incorrect command usage: <wait>. Function takes 1 number argument, but 0 is provided (script <command line>, line 1)"},
      {"fork()", "", "LUA: Incorrect command usage: <fork>. Function takes 1 argument, but 0 is provided (script <command line>, line 1)"},
      {"fork({})", "", "LUA: Incorrect command usage: <fork>. Function expects 1 string argument, for example: fork('MyFunction') (script <command line>, line 1)"},
      {"connect('a', 'Visible')", "",
       "LUA: Incorrect command usage: <connect>. Function takes 3 arguments (<objectRef>, <propName>, <luaFuncName>), but 2 is provided (script <command line>, line 1)"},
      {"connect('nobody', 'Visible', 'F')", "", "LUA: Trying to call <connect> for the nil source object: there is no object <nobody> (script <command line>, line 1)."},
      {"require('lib/helpers.lua') return Helper()", "helped", "LUA: loaded"},
      {"require('helpers') return 1", "1", "LUA: loaded"},  // loaded already: not compiled again, run again
      {"require()", "", "LUA: Incorrect command usage: <require>. Function takes 1 string argument, but 0 is provided (script <command line>, line 1)"},
      {"require(1 == 1)", "",
       "LUA: Incorrect command usage: <require>. Function expects 1 string argument, for example: require('myfile.lua') (script <command line>, line 1)"},
      {"dumpstack(1, { 'x', 2 })", "", "LUA: Error in lua script: { x, 2 }"},
  });
}

// fork and connect name the function by text: the function itself, which would start nothing,
// is refused with one line that says where the script gave it. Nothing runs and nothing connects.
TEST_F(LuaGlobalsTest, AFunctionGivenWhereItsNameIsWantedIsRefusedWithItsScriptAndLine) {
  // The script is written and loaded as media/pressing.lua; the line numbers 2 and 3 in the
  // expected messages are the lines of its connect and fork calls.
  const int32_t script = Script("pressing", "function OnPress() log('pressed') end\n"
                                            "connect('a', 'Visible', OnPress)\n"
                                            "fork(OnPress)\n");
  LogCapture log;
  InlineString result;
  EXPECT_EQ(lua->RunScript(script, track, &result), 0);
  // Child 1 of root is "a", since the track was added first; sending its Visible after the run
  // yields no "pressed" line, which shows that the refused connect left no connection.
  root->GetChild(1)->Emit("Visible");
  EXPECT_EQ(LuaLines(log), (std::vector<std::string>{
                               "LUA: Incorrect command usage: <connect>. A function is named by text, for example: "
                               "connect(button, 'onlbdown', 'OnPress'); it was given the function itself (script "
                               "<pressing>, line 2)",
                               "LUA: Incorrect command usage: <fork>. A function is named by text, for example: "
                               "fork('MyFunction'); it was given the function itself (script <pressing>, line 3)",
                           }));
  log.Clear();
  Run("function F() end fork(F)");
  EXPECT_EQ(LuaLines(log), (std::vector<std::string>{
                               "LUA: Incorrect command usage: <fork>. A function is named by text, for example: "
                               "fork('MyFunction'); it was given the function itself (script <command line>, line 1)",
                           }));
}

// An argument of a kind the function cannot take is named, with the function, the argument's
// place, what it takes and what it got, and where the script stands; Lua's reading of numbers
// written as text stays.
TEST_F(LuaGlobalsTest, AnArgumentOfAKindTheFunctionCannotTakeIsNamed) {
  // The expected messages are built from these two pieces around the text that differs per case.
  const std::string usage = "LUA: Incorrect command usage: ";
  const std::string where = " (script <command line>, line 1)";
  const struct {
    const char* text;
    const char* result;
    std::string logged;
  } cases[] = {
      {"return get(obj('a', {}), 'Name')", "a", usage + "<obj>. Argument 2 is an object reference; it was given a table" + where},
      {"return create('object', {})", "<nil>",
       usage + "<create>. Argument 2 is the new object's name as text; it was given a table" + where},
      {"return parent(create('object', 'x', 'a'))", "<nil>",
       usage + "<create>. Argument 3 is an object reference; it was given the text \"a\"" + where},
      {"call('a', nil)", "", usage + "<call>. Argument 2 is the method's name as text; it was given nil" + where},
      {"call({}, 'Play')", "", usage + "<call>. Argument 1 is an object or an object's name; it was given a table" + where},
      {"return get('a', true)", "<nil>", usage + "<get>. Argument 2 is the property's name as text; it was given true" + where},
      {"set('a', 'Tag', obj('b')) return get('a', 'Tag')", "-1",
       usage + "<set>. Argument 3 is the value, as text, a number or a boolean; it was given an object reference" + where},
      {"set('a', 'Tag', 3, 'x') return get('a', 'Tag')", "3",
       usage + "<set>. Argument 4 is a number, the tag; it was given the text \"x\"" + where},
      {"return children({})", "<nil>", usage + "<children>. Argument 1 is an object or an object's name; it was given a table" + where},
      {"setparent('a', obj('b')) return get(parent('a'), 'Name')", "root",
       usage + "<setparent>. Argument 1 is an object reference; it was given the text \"a\"" + where},
      {"connect('a', {}, 'F')", "", usage + "<connect>. Argument 2 is the signal's or property's name as text; it was given a table" + where},
      {"connect('a', 'Visible', 5 == 5)", "", usage + "<connect>. Argument 3 is the function's name as text; it was given true" + where},
      {"wait({})", "", usage + "<wait>. Argument 1 is a number of seconds; it was given a table" + where},
      {"wait('1 s')", "", usage + "<wait>. Argument 1 is a number of seconds; it was given the text \"1 s\"" + where},
      {"set('a', 'Tag', '7', '2') return get('a', 'Tag', '1')", "7", ""},  // numbers written as text
      {"local f = create('fade', 'f', obj('root')) set(f, 'Color', '0xff60zz18') local c = get(f, 'Color') "
       "delete(f) return c",
       "0xff60", "Could not read <0xff60zz18> whole as Color of <f>: Color is 0xff60 (script <command line>, line 1)"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(Run(c.text), c.result) << c.text;
    // An empty logged text means the chunk must log nothing at all, as when numbers are written as
    // text; otherwise it must log exactly that one line.
    EXPECT_EQ(log.Messages(), c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged})
        << c.text;
  }
  // A text that waits no time: the thread is resumed at the next update.
  int32_t thread = 0;
  // Run passes the thread's number through answer, so the wait left a thread to resume.
  Run("wait('2s') log('on')", &thread);
  ASSERT_GT(thread, 0);
  LogCapture log;
  // With zero elapsed time the thread resumes at once and logs "on".
  EXPECT_FALSE(lua->UpdateThread(thread, 0.0f));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: on"}));
}

// The functions do not rest on anything a script can change: a script that tries to set each
// one's upvalue to a number, a text, a table, an object reference or nil goes on, and the
// function does what it always does.
TEST_F(LuaGlobalsTest, AScriptSettingAFunctionsUpvalueChangesNothingItDoes) {
  // The same library file as the earlier test, written again because each test gets a fresh media
  // folder.
  folder.WriteFile("media/lib/helpers.lua", "function Helper() return 'helped' end log('loaded')");
  Rescan();
  const struct {
    const char* function;
    const char* then;  // run after the change
    const char* result;
    std::vector<std::string> logged;  // also after a's "Visible" is sent
  } cases[] = {
      {"obj", "return get(obj('a'), 'Name')", "a", {}},
      {"create", "return get(parent(create('object', 'made')), 'Name')", "track", {}},
      {"delete", "local o = create('object', 'gone', obj('b')) delete(o) return #children('b')", "0", {}},
      {"call", "call('track', 'Play') return get('track', 'Playing')", "true", {}},
      {"get", "return get('a', 'Name')", "a", {}},
      {"set", "set('b', 'Tag', 7) return get('b', 'Tag')", "7", {}},
      {"children", "return #children('root')", "3", {}},
      {"parent", "return get(parent('a'), 'Name')", "root", {}},
      {"setparent", "local o = create('object', 'moved') setparent(o, obj('a')) return get(parent(o), 'Name')", "a",
       {}},
      {"log", "log('said') return 1", "1", {"LUA: said"}},
      {"wait", "wait(0) log('never')", "", {}},
      {"fork", "function Forked() log('forked') end fork('Forked') return 2", "2", {"LUA: forked"}},
      {"connect", "function Heard() log('heard') end connect('a', 'Visible', 'Heard') wait(1)", "", {"LUA: heard"}},
      {"require", "require('helpers') return Helper()", "helped", {"LUA: loaded"}},
      {"dumpstack", "dumpstack(1, 'shown') return 3", "3", {"LUA: Error in lua script: shown"}},
  };
  // Every function's first upvalue is set to each of five values in turn, 5 × 15 runs in all;
  // create puts new objects under the track, the context, so root keeps three children throughout.
  for (const char* value : {"0", "'x'", "{}", "obj('b')", "nil"}) {
    for (const auto& c : cases) {
      const std::string text = std::string("debug.setupvalue(") + c.function + ", 1, " + value + ") " + c.then;
      LogCapture log;
      EXPECT_EQ(Run(text.c_str()), c.result) << text;
      // Visible is sent after every run, so the connect case logs "heard" only if its connection
      // was made; KillAllThreads then ends threads left waiting by wait(0) or wait(1), so none of
      // them resumes during a later run.
      root->GetChild(1)->Emit("Visible");
      EXPECT_EQ(log.Messages(), c.logged) << text;
      lua->KillAllThreads();
    }
  }
}
