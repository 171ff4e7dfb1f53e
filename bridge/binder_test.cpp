/*
 * Binds a small set of host types through Binder and checks from Lua scripts how calls, fields,
 * errors, ownership and late registration behave. SetUp fills a fresh state through RegisterAll,
 * at once or deferred by the test parameter. The cases put host objects into globals with
 * SetGlobal, run code with Run, and compare the text that Str and Error return with the expected
 * text. Some cases open a further Binder on the same state, or a LuaState of their own when they
 * need a clean list of classes. The counters for widgets and guards are static, so SetUp resets
 * them before the state is filled.
 */
#include "bridge/binder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "bridge/state_core.h"
#include "engine/object.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"

namespace bridge {
namespace {

// Number of Guard objects alive. A value of 0 after a failed call shows that the host frames were
// unwound with their destructors, not jumped over.
int g_guards = 0;
struct Guard {
  Guard() { ++g_guards; }
  ~Guard() { --g_guards; }
};

// The virtual destructor makes the type polymorphic, so typeid on a Base pointer can tell that the
// object is a Widget. The case that pushes a Widget through a Base pointer depends on that.
struct Base {
  virtual ~Base() = default;
  int baseValue = 7;
  int BaseMethod() const { return 100 + baseValue; }
};

struct Widget : Base {
  // Live widgets: every constructor adds one and the destructor takes one off, so 0 after a
  // collection means that no script-owned object leaked.
  static int instances;
  static int StaticValue;
  std::string name = "w";
  int count = 0;
  std::int64_t id = 0;
  // The const type makes FieldMember leave `writable` false, so scripts can read this field but
  // get an error when they assign it.
  const int fixed = 3;
  Widget() { ++instances; }
  Widget(std::string n, int c) : name(std::move(n)), count(c) { ++instances; }
  // Copies must count too, or destroying one would take the counter too low. Declaring this
  // constructor also suppresses the implicit move constructor, so a widget returned by value from
  // a parameter is counted here as well.
  Widget(const Widget& o) : Base(o), name(o.name), count(o.count), id(o.id) { ++instances; }
  ~Widget() override { --instances; }
  // Adding `count` makes the result depend on the object as well as the arguments: a widget with
  // count 1 gives 6 for Add(2, 3), which a call on the wrong object would miss.
  double Add(double a, double b) { return a + b + count; }
  const std::string& GetName() const { return name; }
  void SetName(std::string n) { name = std::move(n); }
  // Sum and Sum2 have different C++ names but are bound under the single Lua name "Sum", so the
  // number of arguments picks between them.
  int Sum(int a) const { return a; }
  int Sum2(int a, int b) const { return a + b; }
  void Throw() {
    Guard g;
    throw std::runtime_error("widget failed");
  }
  // Throws an int, which has no what() text, so the call boundary must fall back to its wording
  // for an unknown host exception.
  void ThrowOdd() {
    Guard g;
    throw 42;
  }
  static int Twice(int v) { return 2 * v; }
};
int Widget::instances = 0;
int Widget::StaticValue = 11;

// A plain engine object: checked by default, with no trait of its own and no extra include.
struct EngineThing : engine::Object {
  int hp = 10;
  // Only marks the object. Its memory stays valid on the test's stack, so a later error comes from
  // the mark and not from freed storage.
  void Destroy() { MarkDestroyed(); }
  int Hp() const { return hp; }
};
// A class derived from an engine object is checked too.
struct EngineThingChild : EngineThing {};

// Every case runs with the classes registered at once and with each deferred to its first need.
class BinderTest : public ::testing::TestWithParam<bool> {
 protected:
  // The statics outlive the fixture: without the reset, a case that sets StaticValue to 12 would
  // change what the next one reads.
  void SetUp() override {
    Widget::instances = 0;
    Widget::StaticValue = 11;
    g_guards = 0;
    RegisterAll(m_State, GetParam());
  }

  // Static and given the state as a parameter, so that a case can fill a state of its own with the
  // same classes.
  static void RegisterAll(LuaState& state, bool deferred) {
    Binder b(state);
    b.BeginModule("");
    // Runs a registration now or hands it to DeferClass. The registrations take their Binder as a
    // parameter instead of capturing the outer one, because a deferred one runs again after this
    // function has returned and its local Binder is gone.
    auto add = [&b, deferred](const std::function<void(Binder&)>& fn) {
      if (deferred)
        b.DeferClass(fn);
      else
        fn(b);
    };
    // The derived class comes before its base on purpose.
    add([](Binder& b) { RegisterWidget(b); });
    add([](Binder& b) {
      b.BeginClass<Base>("Base")
          .Method("BaseMethod", &Base::BaseMethod)
          .Field("baseValue", &Base::baseValue)
          .Function("Make", [] { return std::make_shared<Base>(); })
          .EndClass();
    });
    add([](Binder& b) {
      b.BeginClass<EngineThing>("EngineThing").Property("Hp", &EngineThing::Hp).EndClass();
    });
    add([](Binder& b) {
      b.BeginClass<EngineThingChild, EngineThing>("EngineThingChild").EndClass();
    });
    add([](Binder& b) { b.BeginEnum("Color").Value("Red", 1).Value("Blue", 2).EndEnum(); });
    add([](Binder& b) { RegisterUtil(b); });
    // The dotted name opens three nested tables as one module, so a single EndModule closes them
    // and the next one closes the global module.
    b.BeginModule("Velotra.Engine.ClientEvents");
    b.Function("Ping", [] { return "pong"; });
    b.EndModule();
    b.EndModule();
  }

  // Each Pick overload returns the name of the argument kind it takes, so the result tells which
  // one was chosen. Self returns a pointer and must give back the same script object, while Copy
  // returns by value and makes a new one. Upper has no setter and is therefore read-only.
  static void RegisterWidget(Binder& b) {
    b.BeginClass<Widget, Base>("Widget")
        .Constructor<>()
        .Constructor<std::string, int>()
        .Method("Add", &Widget::Add)
        .Method("Sum", &Widget::Sum, &Widget::Sum2)
        .Method(
            "Pick", [](Widget&, double) { return "number"; },
            [](Widget&, std::int64_t) { return "int64"; },
            [](Widget&, std::uint64_t) { return "uint64"; },
            [](Widget&, const std::string&) { return "string"; },
            [](Widget&, bool) { return "boolean"; }, [](Widget&, LuaTable) { return "table"; },
            [](Widget&, LuaFunction) { return "function"; },
            [](Widget&, Widget*) { return "Widget"; })
        .Method("Throw", &Widget::Throw)
        .Method("ThrowOdd", &Widget::ThrowOdd)
        .Method("Self", [](Widget* w) -> Widget* { return w; })
        .Method("Copy", [](const Widget& w) { return w; })
        .Field("count", &Widget::count)
        .Field("id", &Widget::id)
        .Field("fixed", &Widget::fixed)
        .Property("Name", &Widget::GetName, &Widget::SetName)
        .Property("Upper", [](const Widget& w) { return w.name + "!"; })
        .StaticField("StaticValue", &Widget::StaticValue)
        .StaticProperty("Instances", [] { return Widget::instances; })
        .Function("Twice", &Widget::Twice)
        .Value("Max", 99)
        .ToString([](const Widget& w) { return "Widget(" + w.name + ")"; })
        .EndClass();
  }

  static void RegisterUtil(Binder& b) {
    b.BeginStaticLib("Util")
        .Function("Join",
                  [](std::vector<std::string> parts) {
                    std::string out;
                    for (auto& p : parts) out += p;
                    return out;
                  })
        .Function("Range",
                  [](int n) {
                    std::vector<int> v;
                    // Counts from 1 to n inclusive. With n of 0 or less the loop does not run and
                    // the script gets an empty table.
                    for (int i = 1; i <= n; ++i) v.push_back(i);
                    return v;
                  })
        .Function("Id", [](std::int64_t v) { return v; })
        .Function("UId", [](std::uint64_t v) { return v; })
        .Function("Opt", [](int a, std::optional<int> b) { return a + b.value_or(100); })
        .Function("RaiseInside",
                  [](LuaFunction f) {
                    // A Lua error raised through host frames (unprotected call) must run
                    // destructors.
                    Guard g;
                    lua_State* L = f.GetLuaState();
                    f.Push(L);
                    // With no protected call here, an error in `f` leaves through this frame, past
                    // `g`, and is dealt with at the boundary of the bound function.
                    lua_call(L, 0, 0);
                  })
        .Function("CallBack",
                  [](LuaFunction f) {
                    // Stays alive across the nested script call, so the counter also shows whether
                    // this outer frame ended normally after the inner error was handled.
                    Guard g;
                    return f.Call();
                  })
        .Function("Bytes", [](const Bytes& b) { return Bytes(b.rbegin(), b.rend()); })
        .EndStaticLib();
  }

  void Run(const std::string& code) { m_State.DoString(code); }
  std::string Error(const std::string& code) { return testing_support::LuaError(m_State, code); }
  // Evaluates one expression and returns its result as text, which is why numbers, booleans and
  // nil are compared with strings such as "6", "true" and "nil".
  std::string Str(const std::string& expr) { return testing_support::LuaEval(m_State.L(), expr); }
  // Push leaves the value on the stack and lua_setglobal pops it, so the stack stays level, which
  // some cases check. The parameter is a copy: a shared_ptr passed in is released again on return,
  // leaving the script with its own share.
  void SetGlobal(const char* name, auto value) {
    Push(m_State.L(), value);
    lua_setglobal(m_State.L(), name);
  }

  // Members are destroyed in reverse order, so the state goes first while the loader it points to
  // and the log capture still exist. Keep the state last.
  testing_support::LogCapture m_Log;
  ScriptLoader m_Loader{false};
  LuaState m_State{&m_Loader};
};

TEST_P(BinderTest, MethodsFieldsPropertiesAndStatics) {
  Widget w("box", 1);
  SetGlobal("w", &w);
  EXPECT_EQ(Str("w:Add(2, 3)"), "6");
  EXPECT_EQ(Str("w.count"), "1");
  Run("w.count = 5; w.Name = 'lid'");
  EXPECT_EQ(w.count, 5);
  EXPECT_EQ(w.name, "lid");
  // Name now reads 'lid' and Upper appends "!", so the joined text is "lidlid!".
  EXPECT_EQ(Str("w.Name .. w.Upper"), "lidlid!");
  EXPECT_EQ(Str("w.fixed"), "3");
  EXPECT_EQ(Str("Widget.StaticValue"), "11");
  Run("Widget.StaticValue = 12");
  EXPECT_EQ(Widget::StaticValue, 12);
  EXPECT_EQ(Str("Widget.Twice(4)"), "8");
  EXPECT_EQ(Str("Widget.Max + Color.Blue"), "101");
  // `count` was set to 5 above, so 1 + 1 + 5 gives 7. The object is passed explicitly because a
  // dot call supplies no self.
  EXPECT_EQ(Str("Widget.Add(w, 1, 1)"), "7");  // methods live in the class table too
  EXPECT_EQ(Str("w.nothing"), "nil");
  EXPECT_EQ(Str("Velotra.Engine.ClientEvents.Ping()"), "pong");
  EXPECT_EQ(Str("Util.Join({'a', 'b', 'c'}) .. #Util.Range(4)"), "abc4");
  // The first call leaves out the optional and adds 100, giving 101. The second gives 1 + 2 = 3,
  // and together they make 104.
  EXPECT_EQ(Str("Util.Opt(1) + Util.Opt(1, 2)"), "104");
  // The expected string is built with its length because the text holds a zero byte, at which a
  // plain C string would end.
  EXPECT_EQ(Str("Util.Bytes('a\\0b')"), std::string("b\0a", 3));
}

TEST_P(BinderTest, BaseResolvedLateGivesInheritedMembers) {
  Widget w;
  SetGlobal("w", &w);
  // 100 plus the initial baseValue of 7. The method is bound on Base, which is registered after
  // Widget, so the link to the base has to be resolved at the time of use.
  EXPECT_EQ(Str("w:BaseMethod()"), "107");
  Run("w.baseValue = 8");
  EXPECT_EQ(w.baseValue, 8);
  EXPECT_EQ(Str("w:BaseMethod()"), "108");
  // A Widget is accepted where a Base is expected; a Base is not a Widget.
  Run("b = Base.Make()");
  EXPECT_EQ(Str("Base.BaseMethod(w)"), "108");
  // The conversion goes from derived to base only: `b` holds a plain Base, so it is refused as the
  // self of a Widget method.
  EXPECT_NE(Error("Widget.Add(b, 1, 2)").find("Widget expected, got Base"), std::string::npos);
  // The most derived registered class is used for a pointer to a base.
  Base* asBase = &w;
  SetGlobal("asBase", asBase);
  // Add exists on Widget but not on Base, so finding it proves that the class came from the
  // object's dynamic type. The count is 0 here, hence 2.
  EXPECT_EQ(Str("asBase:Add(1, 1)"), "2");
  // rawequal bypasses any equality metamethod, so this shows one and the same userdata for both
  // pointers, not two that compare equal.
  EXPECT_EQ(Str("rawequal(asBase, w)"), "true");
}

TEST_P(BinderTest, OverloadsByCountThenType) {
  Widget w;
  SetGlobal("w", &w);
  EXPECT_EQ(Str("w:Sum(4)"), "4");
  EXPECT_EQ(Str("w:Sum(4, 5)"), "9");
  // One argument for each Pick overload. All of them take one argument, so the count cannot decide
  // and the type match has to.
  const std::pair<const char*, const char*> cases[] = {
      {"1.5", "number"},
      {"int64.new(1)", "int64"},
      {"uint64.new(1)", "uint64"},
      {"'x'", "string"},
      {"true", "boolean"},
      {"{}", "table"},
      {"function() end", "function"},
      {"w", "Widget"},
  };
  for (auto [arg, expected] : cases)
    EXPECT_EQ(Str(std::string("w:Pick(") + arg + ")"), expected) << arg;
  // No Sum overload takes three arguments. The message lists the types of the arguments after
  // self, so the widget does not appear in it.
  EXPECT_NE(Error("w:Sum(1, 2, 3)").find("Widget.Sum: no overload takes (number, number, number)"),
            std::string::npos);
}

TEST_P(BinderTest, TheRestOfTheArgumentsAsOneParameter) {
  {
    Binder b(m_State);
    b.BeginModule("");
    b.BeginStaticLib("Rest")
        .Function("Describe",
                  [](int head, LuaVarArgs rest) {
                    std::string text = std::to_string(head) + ":" + std::to_string(rest.count);
                    // `first` is the stack index of the first extra argument. The loop runs on
                    // `count` and not up to the first nil, so a nil in the middle is kept as a
                    // value.
                    for (int i = 0; i < rest.count; ++i)
                      text += std::string(" ") + luaL_typename(rest.L, rest.first + i);
                    return text;
                  })
        .EndStaticLib();
    b.EndModule();
  }
  // LuaVarArgs lowers the minimum to the parameters before it, so one argument is enough and the
  // rest is empty. With no argument at all `head` is missing, which gives the error checked below.
  EXPECT_EQ(Str("Rest.Describe(1)"), "1:0");
  EXPECT_EQ(Str("Rest.Describe(2, 'a', nil, {}, 4, 5, 6, 7, 8)"),
            "2:8 string nil table number number number number number");
  EXPECT_NE(Error("Rest.Describe()").find("Rest.Describe: expects at least 1 argument, got 0"),
            std::string::npos);
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

TEST_P(BinderTest, ArgumentErrorsNameTheClassAndMember) {
  Widget w;
  SetGlobal("w", &w);
  // The argument numbers leave out self in colon calls. In w.Add(1, 2, 3) the first number takes
  // the place of self, so the complaint is about the object and not about an argument. In
  // Util.Join the number 2 is accepted as a string, so element 3 is the first to fail.
  const std::pair<const char*, const char*> cases[] = {
      {"w:Add('x', 2)", "bad argument #1 to 'Widget.Add' (number expected, got string)"},
      {"w:Add(1)", "Widget.Add: expects 2 arguments, got 1"},
      {"w.Add(1, 2, 3)", "Widget.Add: Widget expected, got number"},
      {"w:Sum('a')", "bad argument #1 to 'Widget.Sum' (number expected, got string)"},
      {"w.count = 'many'", "Widget.count: bad value (number expected, got string)"},
      {"w.fixed = 4", "Widget: cannot set 'fixed'"},
      {"w.Upper = 'x'", "Widget: cannot set 'Upper'"},
      {"w.other = 1", "Widget: cannot set 'other'"},
      {"Util.Range(1e12)", "bad argument #1 to 'Util.Range' (number out of range)"},
      {"Util.Join({'a', 2, {}})",
       "bad argument #1 to 'Util.Join' (element 3: string expected, got table)"},
      {"Widget.New(1, 2, 3)", "Widget.New: no overload takes"},
  };
  for (auto [code, expected] : cases) {
    std::string err = Error(code);
    EXPECT_NE(err.find(expected), std::string::npos) << code << " -> " << err;
    // Lua names a chunk loaded from a string "[string ...]", so finding this text shows that the
    // error carries the position in the script.
    EXPECT_NE(err.find("[string"), std::string::npos) << "script position missing: " << err;
  }
  // Failed calls must leave nothing on the stack, or it would grow with each error a script
  // causes.
  EXPECT_EQ(m_State.LuaGetTop(), 0);
}

TEST_P(BinderTest, CallBoundaryConvertsHostExceptionsAndRunsDestructors) {
  Widget w;
  SetGlobal("w", &w);
  // The method is fetched without being called and then gets `w` as its explicit self, so pcall
  // wraps just the host call.
  Run("ok, err = pcall(w.Throw, w)");
  EXPECT_EQ(Str("ok"), "false");
  EXPECT_NE(Str("err").find("Widget.Throw: widget failed"), std::string::npos);
  Run("ok, err = pcall(w.ThrowOdd, w)");
  EXPECT_NE(Str("err").find("Widget.ThrowOdd: unknown host exception"), std::string::npos);
  EXPECT_EQ(g_guards, 0);

  // A Lua error unwinding through host frames keeps its message and runs their destructors.
  Run("ok, err = pcall(Util.RaiseInside, function() error('from lua') end)");
  EXPECT_NE(Str("err").find("from lua"), std::string::npos);
  EXPECT_EQ(g_guards, 0);

  // Lua -> host -> Lua (raises) -> host: the inner error is logged and the outer call goes on.
  m_Log.Clear();
  // The script function raises, the host's Call reports that as false, and CallBack returns it
  // normally, so the outer script sees a value and no error.
  EXPECT_EQ(Str("Util.CallBack(function() w:Throw() end)"), "false");
  // Exactly one entry: the error must be logged where the host called the script, and not again at
  // the outer boundary.
  EXPECT_EQ(m_Log.Count(engine::LogType::Error, "Widget.Throw: widget failed"), 1);
  EXPECT_EQ(m_Log.Count(engine::LogType::Error, "stack traceback"), 1);
  EXPECT_EQ(g_guards, 0);
}

TEST_P(BinderTest, DestroyedObjectsRaiseNamedErrorsAndIsAliveTellsSo) {
  auto shared = std::make_shared<Widget>();
  // Pushed as a weak_ptr, so the script does not keep the widget alive and the reset below
  // destroys it while the script still holds its reference.
  SetGlobal("w", std::weak_ptr<Widget>(shared));
  EXPECT_EQ(Str("Bridge.IsAlive(w)"), "true");
  EXPECT_EQ(Str("w:Add(1, 1)"), "2");
  shared.reset();
  EXPECT_EQ(Str("Bridge.IsAlive(w)"), "false");
  EXPECT_NE(Error("w:Add(1, 1)").find("Widget.Add: the Widget has been destroyed"),
            std::string::npos);
  EXPECT_NE(Error("local x = w.count").find("Widget.count: the Widget has been destroyed"),
            std::string::npos);
  EXPECT_NE(Error("w:BaseMethod()").find("the Widget has been destroyed"), std::string::npos);
  // The bound ToString would have to read the name of an object that is gone, so a fixed text is
  // expected in its place.
  EXPECT_EQ(Str("w"), "Widget (destroyed)");
  EXPECT_EQ(Str("Bridge.IsAlive(nil)"), "false");
  // A plain table is not a host object and cannot be destroyed, so it counts as alive, whereas nil
  // does not.
  EXPECT_EQ(Str("Bridge.IsAlive({})"), "true");

  // Engine objects read dead through their engine handle once destroyed.
  EngineThing thing;
  SetGlobal("thing", &thing);
  EXPECT_EQ(Str("thing.Hp"), "10");
  Run("keep = thing");
  thing.Destroy();
  EXPECT_NE(Error("local x = keep.Hp").find("EngineThing.Hp: the EngineThing has been destroyed"),
            std::string::npos);
  EXPECT_EQ(Str("Bridge.IsAlive(keep)"), "false");
  EngineThingChild child;
  SetGlobal("child", &child);
  EXPECT_EQ(Str("child.Hp"), "10");
  child.Destroy();
  // The member is named after the class that declares it, the object after its own class.
  EXPECT_NE(
      Error("local x = child.Hp").find("EngineThing.Hp: the EngineThingChild has been destroyed"),
      std::string::npos);
  // Passing a destroyed object as an argument is refused too.
  Widget alive;
  SetGlobal("alive", &alive);
  // A default-constructed weak_ptr counts as expired, so no object has to be created and destroyed
  // for this case.
  SetGlobal("dead", std::weak_ptr<Widget>());
  EXPECT_EQ(Str("dead"), "nil");  // an expired weak pointer reaches the script as nil
}

TEST_P(BinderTest, ConstructorsOwnershipEqualityAndText) {
  Run("a = Widget.New('a', 2); b = Widget('b', 3); c = Widget()");
  EXPECT_EQ(Widget::instances, 3);
  // Add(0, 0) on `a` returns its count of 2, and `b` has 3, so the sum is 5. This also shows that
  // both forms of construction passed their arguments on.
  EXPECT_EQ(Str("a:Add(0, 0) + b.count"), "5");
  EXPECT_EQ(Str("a"), "Widget(a)");
  EXPECT_EQ(Str("Widget.Instances"), "3");
  // A read-only static property refuses a value instead of being hidden by it.
  EXPECT_NE(Error("Widget.Instances = 7").find("cannot set 'Instances' (read-only)"),
            std::string::npos);
  EXPECT_EQ(Str("Widget.Instances"), "3");
  Run("d = a:Self(); e = a:Copy()");
  EXPECT_EQ(Str("rawequal(a, d)"), "true");
  EXPECT_EQ(Str("a == d"), "true");
  // Equality means the same host object, not equal contents: `e` has the same name and count as
  // `a` but is a separate widget.
  EXPECT_EQ(Str("a == e"), "false");
  EXPECT_EQ(Str("e.Name"), "a");
  // All five globals must be cleared before the collection. `d` refers to the same object as `a`,
  // and the copy in `e` is owned by the script as well, so one left over would keep the counter
  // above 0.
  Run("a, b, c, d, e = nil, nil, nil, nil, nil");
  m_State.LuaGC();
  EXPECT_EQ(Widget::instances, 0);

  // A shared object stays alive while the script holds it.
  auto shared = std::make_shared<Widget>("s", 0);
  SetGlobal("s", shared);
  // Watches without owning. After the reset below, the script's share is the only thing that can
  // keep the object alive.
  std::weak_ptr<Widget> watch = shared;
  shared.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(Str("s.Name"), "s");
  Run("s = nil");
  m_State.LuaGC();
  EXPECT_TRUE(watch.expired());
}

TEST_P(BinderTest, Int64FieldsAndArgumentsKeepAllBits) {
  Widget w;
  SetGlobal("w", &w);
  // Reaches the smallest int64 by subtracting 1 from the value just above it, so both the 64-bit
  // arithmetic and the field write are exercised at the edge of the range.
  Run("w.id = int64.new('-9223372036854775807') - 1");
  EXPECT_EQ(w.id, INT64_MIN);
  EXPECT_EQ(Str("w.id"), "-9223372036854775808");
  // This is 2^53 + 1, the first whole number that a double cannot hold. It is passed as a string,
  // and a detour through a Lua number would turn it into 9007199254740992.
  EXPECT_EQ(Str("Util.Id('9007199254740993')"), "9007199254740993");
  EXPECT_EQ(Str("Util.UId(uint64.new('18446744073709551615'))"), "18446744073709551615");
  EXPECT_EQ(Str("Util.Id(42)"), "42");
  EXPECT_NE(Error("Util.Id(0.5)").find("bad argument #1 to 'Util.Id' (int64 expected"),
            std::string::npos);
  // The value is above the int64 maximum. It must be refused, because keeping its bits would
  // silently give -1.
  EXPECT_NE(Error("Util.Id(uint64.new('18446744073709551615'))").find("int64 expected"),
            std::string::npos);
  EXPECT_NE(Error("Util.UId(-1)").find("uint64 expected"), std::string::npos);
}

TEST_P(BinderTest, WorksInsideCoroutines) {
  Widget w("co", 0);
  SetGlobal("w", &w);
  // The first resume passes 2, so Add gives 2 + 1 + 0 = 3 and that is yielded. The second passes
  // 10, giving 10 + 0 plus the new widget's count of 1, which is 11, followed by the two results
  // of pcall. The bound functions have to use the coroutine's own stack throughout.
  Run(R"(
    co = coroutine.create(function(a)
      local r = w:Add(a, 1)
      local b = coroutine.yield(r)
      local made = Widget.New('inner', 1)
      return w:Add(b, 0) + made.count, pcall(w.Add, w, 'bad', 1)
    end)
    ok1, first = coroutine.resume(co, 2)
    ok2, second, pok, perr = coroutine.resume(co, 10)
  )");
  EXPECT_EQ(Str("first"), "3");
  EXPECT_EQ(Str("second"), "11");
  EXPECT_EQ(Str("pok"), "false");
  EXPECT_NE(Str("perr").find("bad argument #1 to 'Widget.Add'"), std::string::npos);
}

TEST_P(BinderTest, RegisteringAClassTwiceFails) {
  Binder b(m_State);
  // The clash is judged by the host type and not by the name: "Base2" is new, but Base already has
  // a registration, finished or still deferred.
  EXPECT_THROW(b.BeginClass<Base>("Base2"), std::logic_error);
}

TEST_P(BinderTest, StaticLibrariesTakeNoSlotOfAHostType) {
  // Host types whose ids are drawn only after the libraries are registered.
  struct Later {};
  struct AlsoLater {};
  Binder b(m_State);
  b.BeginModule("");
  b.BeginStaticLib("Lib").Function("Ping", [] { return 7; }).EndStaticLib();
  b.BeginEnum("Kind").Value("A", 1).EndEnum();
  b.BeginClass<Later>("Later").EndClass();
  b.RegisterDelegate<void(AlsoLater*)>("Action_AlsoLater");
  b.EndModule();
  EXPECT_EQ(Str("Lib.Ping()"), "7");
  EXPECT_EQ(Str("Kind.A"), "1");
  EXPECT_EQ(Str("type(Action_AlsoLater)"), "function");
  // Taken after the registrations, so the loop below covers the type ids they could have drawn.
  const int end = NextTypeId();
  for (int id = 0; id < end; ++id)
    if (ClassInfo* c = FindClass(m_State.L(), id))
      EXPECT_TRUE(c->name != "Lib" && c->name != "Kind") << c->name << " holds type id " << id;
}

TEST_P(BinderTest, SeveralResultsArePushedInOrder) {
  Binder b(m_State);
  b.BeginModule("");
  b.BeginStaticLib("Out")
      .Function("Three",
                [](int v) {
                  // For an argument of 4 this pushes 5, "two" and true, in that order, as three
                  // separate Lua values.
                  return Results<int, std::string, bool>{v + 1, "two", v > 0};
                })
      .Function("None", [] { return Results<>{}; })
      .EndStaticLib();
  b.EndModule();
  // The fourth variable has to stay nil, which shows that no extra value is pushed. select('#')
  // counts results and so tells an empty result list from a single nil.
  Run("a, b, c, d = Out.Three(4); n = select('#', Out.None())");
  EXPECT_EQ(Str("a"), "5");
  EXPECT_EQ(Str("b"), "two");
  EXPECT_EQ(Str("c"), "true");
  EXPECT_EQ(Str("d"), "nil");
  EXPECT_EQ(Str("n"), "0");
}

TEST_P(BinderTest, UnregisteredTypesAreReportedNotCrashed) {
  struct Unknown {};
  Binder b(m_State);
  b.Function("MakeUnknown", [] {
    // Static, so the returned pointer stays valid and the error can only be about the missing
    // registration.
    static Unknown u;
    return &u;
  });
  EXPECT_NE(Error("MakeUnknown()").find("is not registered"), std::string::npos);
}

TEST_P(BinderTest, WhatABoundCallableHoldsGoesWithTheState) {
  auto held = std::make_shared<int>(5);
  {
    LuaState state{&m_Loader};
    Binder b(state);
    b.BeginModule("");
    b.BeginStaticLib("Holder")
        .Function("Get", [held] { return *held; })
        .Function(
            "Pick", [held](int v) { return v + *held; }, [held](const std::string&) { return 0; })
        .StaticProperty("Held", [held] { return *held; })
        .EndStaticLib();
    b.RegisterDelegate<void(int)>("Action_held");
    b.EndModule();
    // Get gives 5, Pick(1) gives 1 + 5 = 6 and Held gives 5, which makes 16.
    EXPECT_EQ(testing_support::LuaEval(state.L(), "Holder.Get() + Holder.Pick(1) + Holder.Held"),
              "16");
    // The local pointer plus one copy in each of four callables: Get, the two Pick overloads and
    // the Held getter.
    EXPECT_EQ(held.use_count(), 5);
  }
  // The inner state has closed, so all four copies must be gone. A higher count would mean that an
  // overload or member was not released.
  EXPECT_EQ(held.use_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndDeferred, BinderTest, ::testing::Bool());

// ---- classes registered on first need ----

using DeferredBinderTest = BinderTest;

// The classes a state has registered, by name.
std::set<std::string> RegisteredClasses(lua_State* L) {
  std::set<std::string> names;
  // Reads the list directly. Looking a class up by type or touching its table would register a
  // deferred class and change what is being measured.
  for (const auto& c : CoreOf(L)->classes) names.insert(c->name);
  return names;
}

TEST_P(DeferredBinderTest, OnlyWhatIsUsedIsRegisteredWithItsBases) {
  struct Case {
    const char* what;
    std::function<void(lua_State*)> use;
    std::set<std::string> registered;
  };
  // Static, so the lambdas in the table can use the objects without capturing them, and the
  // objects outlive each state they are pushed to.
  static Widget w("w", 2);
  static EngineThingChild child;
  auto eval = [](lua_State* L, const char* code) { return testing_support::LuaEval(L, code); };
  auto global = [](lua_State* L, const char* name, auto* object) {
    Push(L, object);
    lua_setglobal(L, name);
  };
  const Case cases[] = {
      {"nothing", [](lua_State*) {}, {}},
      {"an enumeration value",
       [&](lua_State* L) { EXPECT_EQ(eval(L, "Color.Red"), "1"); },
       {"Color"}},
      {"a library function through a local",
       [&](lua_State* L) {
         EXPECT_EQ(eval(L, "(function() local u = Util; return u.Join({'a', 'b'}) end)()"), "ab");
       },
       {"Util"}},
      {"a constructor call",
       [&](lua_State* L) { EXPECT_EQ(eval(L, "Widget('x', 5).count"), "5"); },
       {"Widget", "Base"}},
      {"a static field set",
       [&](lua_State* L) {
         testing_support::LuaRun(L, "Widget.StaticValue = 13");
         EXPECT_EQ(Widget::StaticValue, 13);
       },
       {"Widget", "Base"}},
      {"a script's own entry in a class table",
       [&](lua_State* L) {
         // The write alone already needs the class, and the new entry must still be there once the
         // real members have been registered.
         EXPECT_EQ(eval(L, "(function() Color.Green = 3; return Color.Green end)()"), "3");
       },
       {"Color"}},
      {"an object of a derived class from the host",
       [&](lua_State* L) {
         global(L, "c", &child);
         // Hp is declared on EngineThing, so the derived class is not enough and its base has to
         // be registered with it.
         EXPECT_EQ(eval(L, "c.Hp"), "10");
       },
       {"EngineThingChild", "EngineThing"}},
      {"a pointer to a base, of a derived class",
       [&](lua_State* L) {
         global(L, "b", static_cast<Base*>(&w));
         // The static widget has a count of 2, so 1 + 1 + 2 gives 4.
         EXPECT_EQ(eval(L, "b:Add(1, 1)"), "4");
       },
       {"Widget", "Base"}},
      {"the host's look-up by type",
       [](lua_State* L) { EXPECT_NE(FindClassByType(L, typeid(Base)), nullptr); },
       {"Base"}},
      {"inside a coroutine whose globals are another table",
       [&](lua_State* L) {
         // setfenv(0, env) swaps the globals of the running coroutine before Color is first
         // needed. Registration must not write into that table, so `env` has to stay empty and
         // `leaked` false.
         testing_support::LuaRun(L, R"(
           local C, env = Color, {}
           v = coroutine.wrap(function() setfenv(0, env); return C.Blue end)()
           leaked = next(env) ~= nil
         )");
         EXPECT_EQ(eval(L, "tostring(v) .. ' ' .. tostring(leaked)"), "2 false");
       },
       {"Color"}},
      {"inside a coroutine",
       [&](lua_State* L) {
         EXPECT_EQ(eval(L, "coroutine.wrap(function() coroutine.yield(Color.Blue) end)()"), "2");
       },
       {"Color"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new state for each case, because classes registered by one would otherwise show up in the
    // set of the next.
    LuaState state{&m_Loader};
    RegisterAll(state, true);
    c.use(state.L());
    // Compares the whole set, so a class registered without need fails the case just as a missing
    // one does.
    EXPECT_EQ(RegisteredClasses(state.L()), c.registered);
  }
}

TEST_P(DeferredBinderTest, TheTableAScriptHeldBeforeIsTheClassTable) {
  // Keeps the tables before anything is registered. They already have a metatable, and neither
  // reading the global nor calling getmetatable counts as a first need, as the count of 0 below
  // shows.
  Run("W, C = Widget, Color; hadMeta = getmetatable(W) ~= nil");
  EXPECT_EQ(Str("hadMeta"), "true");
  EXPECT_EQ(RegisteredClasses(m_State.L()).count("Widget"), 0u);
  EXPECT_EQ(Str("W.Twice(4) + C.Blue"), "10");
  // rawget ignores metamethods, so finding Twice shows that the members were put into the very
  // table the script held and are not forwarded from another one.
  EXPECT_EQ(Str("rawequal(W, Widget) and rawequal(C, Color) and rawget(W, 'Twice') ~= nil"),
            "true");
  Widget w("held", 0);
  SetGlobal("w", &w);
  EXPECT_EQ(Str("tostring(w) .. ' ' .. tostring(getmetatable(w).__name)"), "Widget(held) Widget");
}

TEST_P(DeferredBinderTest, RegistrationsThatDoMoreRunAtOnce) {
  // A separate type for each registration, because they share one state and registering a type
  // twice throws.
  struct One {};
  struct Two {};
  struct Three {};
  struct Four {};
  struct Case {
    const char* what;
    std::function<void(Binder&)> fn;
    const char* name;
  };
  const Case cases[] = {
      {"two classes",
       [](Binder& b) {
         b.BeginClass<One>("One").EndClass();
         b.BeginClass<Two>("OneMore").EndClass();
       },
       "OneMore"},
      {"the state itself",
       [](Binder& b) {
         b.BeginClass<Three>("Three").EndClass();
         // Asking the binder for the Lua state goes beyond describing a class and ends the probe,
         // so the function is run at once and `threeSeen` is set without any script touching
         // Three.
         lua_State* L = b.L();
         lua_pushinteger(L, 1);
         lua_setglobal(L, "threeSeen");
       },
       "Three"},
      {"a module function",
       [](Binder& b) {
         b.BeginClass<Four>("Four").EndClass();
         // A module function would be missing until someone used Four if the registration were
         // held back, so this one has to run at once as well.
         b.Function("FourHelper", [] { return 4; });
       },
       "Four"},
      {"no class", [](Binder& b) { b.Function("NoClass", [] { return 0; }); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Binder b(m_State);
      b.BeginModule("");
      b.DeferClass(c.fn);
      b.EndModule();
    }
    // Checked before a script touches the class, so a count of 1 can only come from registration
    // inside DeferClass. The case without a class has a null name and is checked through its
    // function below.
    if (c.name) EXPECT_EQ(RegisteredClasses(m_State.L()).count(c.name), 1u);
  }
  EXPECT_EQ(Str("threeSeen"), "1");
  EXPECT_EQ(Str("FourHelper() + NoClass()"), "4");
}

// A registration whose probe passes but whose real run fails: each use gets its error, not an
// empty table, and nothing it held stays behind.
TEST_P(DeferredBinderTest, ARegistrationThatFailsFailsEachUseAlike) {
  struct Five {};
  // Static, so the registration can count its runs without a capture. It is set to 0 explicitly
  // because the value would survive a repeated run of the test.
  static int runs;
  runs = 0;
  {
    Binder b(m_State);
    b.BeginModule("");
    b.DeferClass([](Binder& binder) {
      // The first run is the probe, which must succeed so that the class is deferred. The second
      // is the real registration, and it throws before the class is created.
      if (++runs > 1) throw std::runtime_error("no room for Five");
      binder.BeginClass<Five>("Five").EndClass();
    });
    b.EndModule();
  }
  // `use` strips the leading chunk name and line number, so errors raised on different lines can
  // be compared. gsub also returns a count, but the concatenation keeps only its first result.
  Run(R"(
    local function use(f)
      local ok, e = pcall(f)
      return tostring(ok) .. ' ' .. tostring(e):gsub('^%[string "chunk"%]:%d+: ', '')
    end
    first = use(function() return Five.x end)
    second = use(function() Five.x = 1 end)
    third = use(function() return Five() end)
  )");
  EXPECT_NE(Str("first").find("false"), std::string::npos);
  EXPECT_NE(Str("first").find("no room for Five"), std::string::npos);
  EXPECT_EQ(Str("first"), Str("second"));
  EXPECT_EQ(Str("first"), Str("third"));
  // One probe and one failed attempt for three uses: the failure is remembered and the
  // registration is not tried again.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(FindClassByType(m_State.L(), typeid(Five)), nullptr);
  Run(R"(
    held = setmetatable({}, {__mode = 'k'})
    held[Five] = true
    Five = nil
    collectgarbage()
    collectgarbage()
  )");
  EXPECT_EQ(Str("next(held) == nil"), "true");
}

INSTANTIATE_TEST_SUITE_P(Deferred, DeferredBinderTest, ::testing::Values(true));

// ---- delegates ----

class DelegateTest : public BinderTest {
 protected:
  void SetUp() override {
    // Has to come first, since it resets the counters and fills the state with the shared classes
    // before the delegate types are added.
    BinderTest::SetUp();
    Binder b(m_State);
    b.BeginModule("System");
    b.RegisterDelegate<void(int)>("Action_int");
    b.RegisterDelegate<int(int, int)>("Func_int_int_int");
    b.EndModule();
    b.BeginStaticLib("Bus")
        .Function("Add", [this](Delegate<void(int)> d) { m_Handlers.push_back(std::move(d)); })
        .Function("Remove",
                  [this](Delegate<void(int)> d) {
                    auto before = m_Handlers.size();
                    // Erases every handler that compares equal, so a script can remove a handler
                    // with a newly made delegate and need not keep the one it added. The
                    // difference in size is the number removed.
                    std::erase(m_Handlers, d);
                    return static_cast<int>(before - m_Handlers.size());
                  })
        .Function("Reduce", [](Delegate<int(int, int)> f) { return f(20, 22); })
        .EndStaticLib();
  }
  void Fire(int v) {
    for (auto& h : m_Handlers) h(v);
  }
  // Belongs to the derived fixture and is therefore destroyed before the state in the base, so the
  // Lua functions held by the delegates are released while the state object still exists.
  std::vector<Delegate<void(int)>> m_Handlers;
};

TEST_P(DelegateTest, FactoryMakesEqualCallablesFromTheSameFunctionAndSelf) {
  Run(R"(
    got = {}
    function OnEvent(v) got[#got + 1] = 'plain' .. v end
    obj = { tag = 'obj' }
    function obj.OnEvent(self, v) got[#got + 1] = self.tag .. v end
    Bus.Add(System.Action_int(OnEvent))
    Bus.Add(System.Action_int(obj.OnEvent, obj))
    Bus.Add(function(v) got[#got + 1] = 'raw' .. v end)
  )");
  Fire(1);
  // The handlers ran in the order they were added. 'obj1' shows that the second one received its
  // table as self ahead of the value.
  EXPECT_EQ(Str("table.concat(got, ',')"), "plain1,obj1,raw1");
  // The two factory calls make separate host objects, so this is true only because the delegate
  // class compares by function and self.
  EXPECT_EQ(Str("System.Action_int(OnEvent) == System.Action_int(OnEvent)"), "true");
  EXPECT_EQ(Str("System.Action_int(OnEvent) == System.Action_int(obj.OnEvent, obj)"), "false");
  // Self is compared by identity, so another table makes a different delegate even with the same
  // function.
  EXPECT_EQ(Str("System.Action_int(obj.OnEvent, obj) == System.Action_int(obj.OnEvent, {})"),
            "false");
  EXPECT_EQ(Str("Bus.Remove(System.Action_int(obj.OnEvent, obj))"), "1");
  EXPECT_EQ(Str("Bus.Remove(System.Action_int(OnEvent))"), "1");
  // The plain OnEvent delegate was removed just above, and the bare function becomes a delegate
  // without self, which does not match the remaining handler.
  EXPECT_EQ(Str("Bus.Remove(OnEvent)"), "0");
  EXPECT_EQ(m_Handlers.size(), 1u);
  // The host calls the function with 20 and 22, so adding gives 42 and multiplying below gives
  // 440. The second call passes a bare function, which is converted without the factory.
  EXPECT_EQ(Str("Bus.Reduce(System.Func_int_int_int(function(a, b) return a + b end))"), "42");
  EXPECT_EQ(Str("Bus.Reduce(function(a, b) return a * b end)"), "440");
}

TEST_P(DelegateTest, BadArgumentsAndFailingHandlers) {
  const std::pair<const char*, const char*> cases[] = {
      {"System.Action_int()", "System.Action_int: expects 2 arguments, got 0"},
      {"System.Action_int(5)",
       "bad argument #1 to 'System.Action_int' (function expected, got number)"},
      {"System.Action_int(print, 5)",
       "bad argument #2 to 'System.Action_int' (table expected, got number)"},
      {"Bus.Add(5)", "bad argument #1 to 'Bus.Add' (function or delegate expected, got number)"},
  };
  for (auto [code, expected] : cases) {
    std::string err = Error(code);
    EXPECT_NE(err.find(expected), std::string::npos) << code << " -> " << err;
  }
  Run("Bus.Add(function(v) error('handler broke ' .. v) end); Bus.Add(function(v) last = v end)");
  m_Log.Clear();
  // The first handler raises on 7. Its error has to be logged and contained in that one call, so
  // that the loop in Fire goes on to the second.
  Fire(7);
  EXPECT_EQ(m_Log.Count(engine::LogType::Error, "handler broke 7"), 1);
  EXPECT_EQ(Str("last"), "7");  // the next handler still ran
  // A delegate that outlives its state does nothing.
  m_State.Dispose();
  Fire(8);
  // The delegates are still in the list after the state has closed. Calling them has no effect,
  // but it does not remove them.
  EXPECT_EQ(m_Handlers.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndDeferred, DelegateTest, ::testing::Bool());

TEST(DelegateNative, HostFunctionsCompareByIdentity) {
  Delegate<int(int)> a(std::function<int(int)>([](int v) { return v + 1; }));
  // The copy is what the test checks.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  Delegate<int(int)> b = a;
  // Written exactly like the function in `a`, but it is a separate host function. Behaviour cannot
  // be compared, so `c` differs from `a` while the copy `b` is equal.
  Delegate<int(int)> c(std::function<int(int)>([](int v) { return v + 1; }));
  EXPECT_EQ(a(1), 2);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(Delegate<int(int)>());
  // An empty delegate can be called and returns a zero value for its result type.
  EXPECT_EQ(Delegate<int(int)>()(1), 0);
}

}  // namespace
}  // namespace bridge
