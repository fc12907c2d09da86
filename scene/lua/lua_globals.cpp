// The fifteen global functions that scripts call. Each one learns its calling thread from the
// coroutine it runs in; object arguments are names looked up from that thread's context
// object, or references the server handed out and still finds alive. Misuse (a count or a
// kind of argument the function cannot take) and every failure log one line that ends with
// where the script stands, its script and line, and answer nil or nothing; no function raises
// a Lua error, and text from scripts reaches the log only as an argument of a fixed format.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/file_path.h"
#include "core/interfaces/persist_interface.h"
#include "core/objectfiles/binary_object.h"
#include "core/objects/class_registry.h"
#include "scene/lua/lua_server.h"
#include "scene/lua/lua_state.h"

namespace {

// The server is the state's allocator data, which no script can reach or change (a value the
// functions held in the state, an upvalue, could be set to anything by debug.setupvalue).
JLuaServer* Server(lua_State* state) {
  void* server = nullptr;
  lua_getallocf(state, &server);
  return static_cast<JLuaServer*>(server);
}

JObject* ContextOf(lua_State* state) {
  const JLuaThread* thread = Server(state)->ThreadOf(state);
  return thread ? thread->context.Get() : nullptr;
}

int Nil(lua_State* state) {
  lua_settop(state, 0);
  lua_pushnil(state);
  return 1;
}

int Nothing(lua_State* state) {
  lua_settop(state, 0);
  return 0;
}

const char* Text(lua_State* state, int index) {
  const char* text = lua_isstring(state, index) ? lua_tostring(state, index) : nullptr;
  return text ? text : "";
}

// Where the script that called the running function stands: " (script <name>, line 12)".
std::string CallerPlace(lua_State* state) { return Server(state)->PlaceOf(state); }

bool IsName(int type) { return type == LUA_TSTRING || type == LUA_TNUMBER; }
bool IsName(lua_State* state, int index) { return IsName(lua_type(state, index)); }

// What a script gave, for the line that refuses it: "the text \"2s\"", "a table".
std::string Given(lua_State* state, int index) {
  constexpr size_t kShown = 64;  // bytes of a text shown
  const int type = lua_type(state, index);
  switch (type) {
    case LUA_TNONE:
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(state, index) ? "true" : "false";
    case LUA_TLIGHTUSERDATA:
      return "an object reference";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      lua_pushvalue(state, index);  // a copy: the conversion leaves the original alone
      size_t length = 0;
      const char* text = lua_tolstring(state, -1, &length);
      std::string shown = LogQuote(std::string_view(text, std::min(length, kShown)));
      lua_pop(state, 1);
      if (type == LUA_TNUMBER) return "the number " + shown;
      return "the text \"" + shown + (length > kShown ? "...\"" : "\"");
    }
    default:
      return std::string("a ") + lua_typename(state, type);
  }
}

// The one line for an argument of a kind the function cannot take: which one, what it takes,
// what it was given, and where.
void RefuseArgument(lua_State* state, const char* function, int index, const char* wanted) {
  LogError("LUA: Incorrect command usage: <%s>. Argument %d is %s; it was given %s%s", function, index, wanted,
           Given(state, index).c_str(), CallerPlace(state).c_str());
}

constexpr const char* kObjectOrName = "an object or an object's name";
constexpr const char* kReference = "an object reference";

// A name (string or number) found from the calling thread's context, else a live object
// reference; nil gives none. A value of another kind is refused with its line, and gives none
// with *refused set.
JObject* ObjectArg(lua_State* state, int index, const char* function, bool* refused = nullptr) {
  const int type = lua_type(state, index);
  if (IsName(type)) return ClassRegistry::Instance().FindObject(Text(state, index), nullptr, ContextOf(state));
  if (type != LUA_TLIGHTUSERDATA && type != LUA_TNIL && type != LUA_TNONE) {
    RefuseArgument(state, function, index, kObjectOrName);
    if (refused) *refused = true;
    return nullptr;
  }
  return Server(state)->ToObject(state, index, function);
}

// An object reference; nil gives none without a word, another kind is refused with its line.
JObject* ReferenceArg(lua_State* state, int index, const char* function) {
  const int type = lua_type(state, index);
  if (type == LUA_TNIL || type == LUA_TNONE) return nullptr;
  if (type != LUA_TLIGHTUSERDATA) {
    RefuseArgument(state, function, index, kReference);
    return nullptr;
  }
  return Server(state)->ToObject(state, index, function);
}

// The text of a name argument (a member's, a function's); null, with the argument refused,
// for a value that is no text.
const char* NameArg(lua_State* state, int index, const char* function, const char* wanted) {
  if (lua_type(state, index) == LUA_TSTRING) return lua_tostring(state, index);
  if (lua_type(state, index) == LUA_TNUMBER) return Text(state, index);
  RefuseArgument(state, function, index, wanted);
  return nullptr;
}

// " (script <name>, line 12)" after the nil object's line: for a name that finds nothing, that
// name first.
std::string NilObjectPlace(lua_State* state, int index) {
  if (!IsName(state, index)) return CallerPlace(state);
  return ": there is no object <" + LogQuote(Text(state, index)) + ">" + CallerPlace(state);
}

// The optional tag: a number (or numeric text) truncated and held in the int range; else -1.
// A tag that is no number is refused with its line, and -1 goes on.
int32_t TagArg(lua_State* state, int index, const char* function) {
  if (lua_gettop(state) < index || lua_isnil(state, index)) return -1;
  if (!lua_isnumber(state, index)) {
    RefuseArgument(state, function, index, "a number, the tag");
    return -1;
  }
  const double value = lua_tonumber(state, index);
  if (std::isnan(value)) return -1;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(std::fmin(std::fmax(value, kLow), kHigh)));
}

void Push(lua_State* state, JObject* object) { Server(state)->PushObject(state, object); }

// A function given where its name is wanted ("fork", "connect"): one line saying so, with
// where the script stands; true when the argument is a function.
bool RefusedFunctionValue(lua_State* state, int index, const char* function, const char* example) {
  if (lua_type(state, index) != LUA_TFUNCTION) return false;
  LogError("LUA: Incorrect command usage: <%s>. A function is named by text, for example: %s; it was given the "
           "function itself%s",
           function, example, CallerPlace(state).c_str());
  return true;
}

// The server and its ancestors hold the running state, and a class's prototype is held by the
// registry: scripts may not end or move them.
const char* Protected(lua_State* state, JObject* object) {
  JObject* server = Server(state);
  if (object == server || server->IsDescendantOf(object)) return "it holds the Lua server";
  const ClassInfo* info = object->GetClassInfo();
  if (info && info->Prototype() == object) return "it is a class prototype";
  return nullptr;
}

int LuaObj(lua_State* state) {
  const int count = lua_gettop(state);
  if (count < 1 || count > 2 || !lua_isstring(state, 1)) {
    LogError("LUA: Incorrect command usage: <obj>. Must be: obj( <objectName>[, <contextObjectRef> | <contextObjectName>] )%s",
             CallerPlace(state).c_str());
    return Nil(state);
  }
  JObject* context = ContextOf(state);
  if (count == 2) {
    context = lua_isstring(state, 2) ? ClassRegistry::Instance().FindObject(Text(state, 2), nullptr, context)
                                     : ReferenceArg(state, 2, "obj");
  }
  JObject* found = ClassRegistry::Instance().FindObject(Text(state, 1), nullptr, context);
  if (!found) {
    LogWarning("LUA: Could not find object by name: %s%s", Text(state, 1), CallerPlace(state).c_str());
    return Nil(state);
  }
  lua_settop(state, 0);
  Push(state, found);
  return 1;
}

int LuaCreate(lua_State* state) {
  const int count = lua_gettop(state);
  if (count < 1 || count > 3) {
    LogError("LUA: Incorrect command usage: <create>. Must be: create( <className or fileName> | <templateObject>, [<newName>, <parentObject>] )%s",
             CallerPlace(state).c_str());
    return Nil(state);
  }
  if (lua_type(state, 1) != LUA_TSTRING && lua_type(state, 1) != LUA_TLIGHTUSERDATA) {
    RefuseArgument(state, "create", 1, "a class or file name, or a template object");
    return Nil(state);
  }
  // A name or a parent of a kind it cannot take makes nothing (nor an object nothing holds).
  const char* new_name = nullptr;
  if (count >= 2 && !lua_isnil(state, 2)) {
    new_name = NameArg(state, 2, "create", "the new object's name as text");
    if (!new_name) return Nil(state);
  }
  if (count == 3 && !lua_isnil(state, 3) && lua_type(state, 3) != LUA_TLIGHTUSERDATA) {
    RefuseArgument(state, "create", 3, kReference);
    return Nil(state);
  }
  JObject* parent = count < 3 ? ContextOf(state) : ReferenceArg(state, 3, "create");
  JObject* created = nullptr;
  if (lua_type(state, 1) == LUA_TSTRING) {
    const char* name = Text(state, 1);
    created = ClassRegistry::Instance().CreateObject(name);
    if (!created && g_persist_interface) created = g_persist_interface->Load(name, nullptr);
    if (!created) {
      LogError("LUA: Cannot create an object because of unknown class (or filename): %s%s", name,
               CallerPlace(state).c_str());
      return Nil(state);
    }
    if (new_name) created->SetName(new_name);
  } else if (JObject* original = Server(state)->ToObject(state, 1, "create")) {
    created = original->Clone(parent, new_name ? new_name : original->GetName(), false);
  }
  if (!created) return Nil(state);
  if (parent) parent->AddChild(created);
  lua_settop(state, 0);
  Push(state, created);
  return 1;
}

int LuaDelete(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <delete>. Function takes 1 object ref argument, but %d is provided%s", count,
             CallerPlace(state).c_str());
    return Nil(state);
  }
  JObject* object = ReferenceArg(state, 1, "delete");
  const char* reason = object ? Protected(state, object) : nullptr;
  if (reason) {
    LogError("LUA: <delete> cannot delete <%s>: %s%s", object->GetName(), reason, CallerPlace(state).c_str());
  } else if (object) {
    object->Release();
  }
  return Nothing(state);
}

int LuaCall(lua_State* state) {
  const int count = lua_gettop(state);
  if (count < 2 || count > 3) {
    LogError("LUA: Incorrect command usage: <call>. Function takes 2 to 3 arguments (object|objectName, funcName, [tag]), but %d is provided%s",
             count, CallerPlace(state).c_str());
    return Nothing(state);
  }
  bool refused = false;
  JObject* object = ObjectArg(state, 1, "call", &refused);
  if (refused) return Nothing(state);
  if (!object) {
    if (lua_isstring(state, 1)) {
      LogWarning("LUA: Method <call> refers to non-existing object: %s%s", Text(state, 1), CallerPlace(state).c_str());
    } else {
      LogWarning("LUA: Trying to call <call> for the nil object%s", CallerPlace(state).c_str());
    }
    return Nothing(state);
  }
  const char* method_name = NameArg(state, 2, "call", "the method's name as text");
  if (!method_name) return Nothing(state);
  const InlineString method = method_name;  // a copy: the call may run Lua code
  const int32_t tag = TagArg(state, 3, "call");
  KeepAlive hold(object);
  // A name a script track does not bind runs its Lua function: that it ran (finished at once
  // or waiting), or why it did not, is the server's to say.
  const uint64_t asked = Server(state)->FunctionsAsked();
  if (!object->InvokeMember(method.c_str(), tag) && Server(state)->FunctionsAsked() == asked) {
    LogError("LUA: Could not call method '%s' for object '%s' of type '%s'.%s", method.c_str(), object->GetName(),
             object->GetClassName(), CallerPlace(state).c_str());
  }
  return Nothing(state);
}

int LuaGet(lua_State* state) {
  const int count = lua_gettop(state);
  if (count < 2 || count > 3) {
    LogError("LUA: Incorrect command usage: <get>. Function takes 2 or 3 arguments (<objectRef>|<objectName>, <propName>, [tag]), but %d is provided%s",
             count, CallerPlace(state).c_str());
    return Nil(state);
  }
  bool refused = false;
  JObject* object = ObjectArg(state, 1, "get", &refused);
  if (refused) return Nil(state);
  if (!object) {
    LogWarning("LUA: Trying to call <get> for the nil object%s. Nil is returned.", NilObjectPlace(state, 1).c_str());
    return Nil(state);
  }
  const char* name = NameArg(state, 2, "get", "the property's name as text");
  if (!name) return Nil(state);
  InlineString value;
  if (!object->GetMemberText(name, value, TagArg(state, 3, "get"))) {
    LogError("LUA: Could not get property '%s' for object '%s' of type '%s'.%s", name, object->GetName(),
             object->GetClassName(), CallerPlace(state).c_str());
    return Nil(state);
  }
  lua_settop(state, 0);
  lua_pushlstring(state, value.c_str(), static_cast<size_t>(value.Length()));
  return 1;
}

int LuaSet(lua_State* state) {
  const int count = lua_gettop(state);
  if (count < 3 || count > 4) {
    LogError("LUA: Incorrect command usage: <set>. Function takes 3 or 4 arguments (<objectRef>|<objectName>, <propName>, <val>, [tag]), but %d is provided%s",
             count, CallerPlace(state).c_str());
    return Nil(state);
  }
  bool refused = false;
  JObject* object = ObjectArg(state, 1, "set", &refused);
  if (refused) return Nothing(state);
  if (!object) {
    LogWarning("LUA: Trying to call <set> for the nil object%s.", NilObjectPlace(state, 1).c_str());
    return Nothing(state);
  }
  const char* member_name = NameArg(state, 2, "set", "the property's name as text");
  if (!member_name) return Nothing(state);
  // Text, a number or a boolean; nil sets an empty text. A table, a function or an object
  // reference has no text form and is refused: the property keeps its value.
  const char* value = "";
  if (lua_type(state, 3) == LUA_TBOOLEAN) {
    value = lua_toboolean(state, 3) ? "true" : "false";
  } else if (lua_isstring(state, 3)) {
    value = Text(state, 3);
  } else if (!lua_isnil(state, 3)) {
    RefuseArgument(state, "set", 3, "the value, as text, a number or a boolean");
    return Nothing(state);
  }
  const bool as_text = lua_type(state, 3) == LUA_TSTRING;  // a number or a boolean reads whole
  const InlineString name = member_name;
  const InlineString text = value;  // copies: the change may run Lua code
  const int32_t tag = TagArg(state, 4, "set");
  KeepAlive hold(object);
  const Member* member = ClassRegistry::Instance().FindMember(object->GetClassName(), name.c_str());
  if (!member || !member->FromString(object, text.c_str(), tag)) {
    LogError("LUA: Could not set property '%s' for object '%s' of type '%s'.%s", name.c_str(), object->GetName(),
             object->GetClassName(), CallerPlace(state).c_str());
  } else if (as_text && !member->TookWhole(text.c_str())) {
    // Taken as far as it reads, as a file's value is, and named as such a value is.
    NameValueNotWhole(*member, *object, text.c_str(), true, Server(state)->WhereOf(state));
  }
  return Nothing(state);
}

int LuaChildren(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <children>. Function takes 1 argument (<objectRef>|<objectName>), but %d is provided%s",
             count, CallerPlace(state).c_str());
    return Nil(state);
  }
  JObject* object = ObjectArg(state, 1, "children");
  if (!object) return Nil(state);
  lua_settop(state, 0);
  lua_createtable(state, object->NumChildren(), 0);
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    Push(state, object->GetChild(i));
    lua_rawseti(state, -2, i + 1);
  }
  return 1;
}

int LuaParent(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <parent>. Function takes 1 argument, but %d is provided%s", count,
             CallerPlace(state).c_str());
    return Nil(state);
  }
  JObject* object = ObjectArg(state, 1, "parent");
  if (!object || !object->GetParent()) return Nil(state);  // a root's parent is nil
  JObject* parent = object->GetParent();
  lua_settop(state, 0);
  Push(state, parent);
  return 1;
}

int LuaSetParent(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 2) {
    LogError("LUA: Incorrect command usage: <setparent>. Function takes 2 arguments, but %d is provided%s", count,
             CallerPlace(state).c_str());
    return Nil(state);
  }
  JObject* child = ReferenceArg(state, 1, "setparent");
  JObject* parent = nullptr;
  if (!lua_isnil(state, 2)) {
    // Only nil detaches: a parent that is gone, forged or no reference leaves the child be.
    parent = ReferenceArg(state, 2, "setparent");
    if (!parent) return Nothing(state);
  }
  if (!child || parent == child->GetParent()) return Nothing(state);
  if (parent && (parent == child || parent->IsDescendantOf(child))) {
    LogError("LUA: <setparent> cannot move <%s> below itself%s", child->GetName(), CallerPlace(state).c_str());
    return Nothing(state);
  }
  if (const char* reason = Protected(state, child)) {
    LogError("LUA: <setparent> cannot move <%s>: %s%s", child->GetName(), reason, CallerPlace(state).c_str());
    return Nothing(state);
  }
  JObject* old_parent = child->GetParent();
  if (!parent) {
    old_parent->RemoveChild(child);  // detached: destroyed unless something else holds it
    return Nothing(state);
  }
  // Out of the old list first, under a count of its own, so the child ends with one parent.
  child->AddRef();
  if (old_parent) old_parent->RemoveChild(child);
  parent->AddChild(child);
  child->Release();
  return Nothing(state);
}

int LuaLog(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <log>. Function takes 1 string argument, but %d is provided%s", count,
             CallerPlace(state).c_str());
    return Nil(state);
  }
  if (!lua_isstring(state, 1)) {
    LogError("LUA: Incorrect command usage: <log>. Function expects 1 string argument, for example: log('hello, world!')%s",
             CallerPlace(state).c_str());
    return Nil(state);
  }
  size_t length = 0;
  const char* text = lua_tolstring(state, 1, &length);
  LogInfo("LUA: %s", LogQuote(std::string_view(text, length)).c_str());  // the whole text, on its line
  return Nothing(state);
}

// Adds the seconds to the thread's wait and yields. A count or kind of argument it cannot take
// waits no time (one frame). Where a yield cannot be, inside pcall or a function that C code
// called, Lua raises an error that the pcall catches: that is named with the script's line, and
// the error goes on as Lua raised it.
int LuaWait(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <wait>. Function takes 1 number argument, but %d is provided%s", count,
             CallerPlace(state).c_str());
  } else if (!lua_isnumber(state, 1)) {
    RefuseArgument(state, "wait", 1, "a number of seconds");
  } else if (JLuaThread* thread = Server(state)->ThreadOf(state)) {
    const double seconds = lua_tonumber(state, 1);
    if (!std::isnan(seconds)) thread->wait += seconds;
  }
  lua_settop(state, 0);
  try {
    return lua_yield(state, 0);
  } catch (...) {
    LogError("LUA: <wait> cannot wait inside pcall, nor in a function that C code called (a metamethod, a sort's "
             "comparison): Lua raises an error there instead of waiting%s",
             CallerPlace(state).c_str());
    throw;
  }
}

int LuaFork(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <fork>. Function takes 1 argument, but %d is provided%s", count,
             CallerPlace(state).c_str());
    return Nothing(state);
  }
  if (RefusedFunctionValue(state, 1, "fork", "fork('MyFunction')")) return Nothing(state);
  if (!lua_isstring(state, 1)) {
    LogError("LUA: Incorrect command usage: <fork>. Function expects 1 string argument, for example: fork('MyFunction')%s",
             CallerPlace(state).c_str());
    return Nothing(state);
  }
  const InlineString function = Text(state, 1);
  if (JLuaThread* thread = Server(state)->ThreadOf(state)) Server(state)->ForkFunction(thread, function.c_str(), nullptr);
  return Nothing(state);
}

int LuaConnect(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 3) {
    LogError("LUA: Incorrect command usage: <connect>. Function takes 3 arguments (<objectRef>, <propName>, <luaFuncName>), but %d is provided%s",
             count, CallerPlace(state).c_str());
    return Nil(state);
  }
  if (RefusedFunctionValue(state, 3, "connect", "connect(button, 'onlbdown', 'OnPress')")) return Nothing(state);
  bool refused = false;
  JObject* source = ObjectArg(state, 1, "connect", &refused);
  if (refused) return Nothing(state);
  if (!source) {
    LogWarning("LUA: Trying to call <connect> for the nil source object%s.", NilObjectPlace(state, 1).c_str());
    return Nothing(state);
  }
  const char* signal = NameArg(state, 2, "connect", "the signal's or property's name as text");
  const char* function = signal ? NameArg(state, 3, "connect", "the function's name as text") : nullptr;
  if (!function) return Nothing(state);
  JLuaThread* root = Server(state)->ThreadOf(state);
  while (root && root->parent) root = root->parent;
  // A signal the source does not send is named by the signal server, with this line (looked
  // up only then).
  const ClassInfo* info = source->GetClassInfo();
  InlineString where;
  if (info && !info->FindMember(signal)) where = Server(state)->WhereOf(state).c_str();
  const NamedAt named(where);
  if (root) root->Connect(source, signal, function);
  return Nothing(state);
}

int LuaRequire(lua_State* state) {
  const int count = lua_gettop(state);
  if (count != 1) {
    LogError("LUA: Incorrect command usage: <require>. Function takes 1 string argument, but %d is provided%s", count,
             CallerPlace(state).c_str());
    return Nil(state);
  }
  if (!lua_isstring(state, 1)) {
    LogError("LUA: Incorrect command usage: <require>. Function expects 1 string argument, for example: require('myfile.lua')%s",
             CallerPlace(state).c_str());
    return Nil(state);
  }
  const FilePath path(Text(state, 1));
  const InlineString name = path.Name();
  JLuaServer* server = Server(state);
  JObject* context = ContextOf(state);
  lua_settop(state, 0);
  InlineString result;
  server->RunScript(server->LoadScript(name.c_str()), context, &result);
  return 0;
}

int LuaDumpStack(lua_State* state) {
  InlineString text;
  JLuaServer::StackToText(state, 1, &text);
  LogError("LUA: Error in lua script: %s", LogQuote(text.View()).c_str());
  return 0;
}

// The globals that may take long (a file loaded, a method run, a tree of signals, a script
// started): the time the calling code has run is looked at every few of them. The lookups
// are counted by the instructions around them.
template <lua_CFunction function>
int Timed(lua_State* state) {
  JLuaServer* server = Server(state);
  server->EngineCalling();
  const int results = function(state);
  server->EngineCalled(state);
  return results;
}

}  // namespace

void RegisterLuaGlobals(lua_State* state) {
  static const struct {
    const char* name;
    lua_CFunction function;
  } kGlobals[] = {
      {"create", Timed<LuaCreate>},       {"delete", Timed<LuaDelete>},   {"obj", LuaObj},
      {"call", Timed<LuaCall>},           {"get", LuaGet},                {"set", Timed<LuaSet>},
      {"children", LuaChildren},          {"parent", LuaParent},          {"setparent", Timed<LuaSetParent>},
      {"log", LuaLog},                    {"wait", LuaWait},              {"fork", Timed<LuaFork>},
      {"connect", Timed<LuaConnect>},     {"require", Timed<LuaRequire>}, {"dumpstack", LuaDumpStack},
  };
  for (const auto& global : kGlobals) {
    lua_pushcfunction(state, global.function);
    lua_setfield(state, LUA_GLOBALSINDEX, global.name);
  }
}
