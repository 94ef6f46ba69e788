/*
 * Checks the life of windows that exist once per class: the first Default<T>() builds and loads
 * one, Unload asks Form_QueryUnload and then runs Form_Unload, and a later reference builds a
 * fresh one. The handler counts kept in static members outlive the windows and are zeroed in
 * SetUp. The last tests end the program, one of them from inside nested handlers, and check that
 * the event loop returns. The runtime's state is global, so the fixture calls ResetRuntime before
 * and after each test.
 */
#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "platform/forms/controls.h"
#include "platform/forms/doevents.h"
#include "platform/forms/timer.h"

using namespace forms;

namespace {

struct Counts {
    int built = 0, loads = 0, queries = 0, unloads = 0;
};

class frmB;

// Loads frmB from its load; frmB refers back to frmA from its own load.
class frmA : public Form {
    Q_OBJECT
public:
    // The forms:: is needed: inside the class the bare name finds this function, not the template.
    static frmA& Default() { return forms::Default<frmA>(); }
    static inline Counts n;
    frmA() {
        ++n.built;
        chkAppend = new CheckBox(QStringLiteral("Append"), this);
        chkAppend->setObjectName(QStringLiteral("chkAppend"));
        tmrPoll = new Timer(this, 100, true);
    }
    CheckBox* chkAppend;
    Timer* tmrPoll;
    int appendClicks = 0;

protected:
    void Form_Load() override;
};

class frmB : public Form {
    Q_OBJECT
public:
    static frmB& Default() { return forms::Default<frmB>(); }
    static inline Counts n;
    frmB() { ++n.built; }
    frmA* aSeenInLoad = nullptr;
    // -1 tells a load that never ran from one that saw a count of 0.
    int aLoadsSeenInLoad = -1;

protected:
    void Form_Load() override {
        ++n.loads;
        // This runs inside frmA's load, so it must return the window being loaded. Starting
        // another load here would send the two classes round in an endless recursion.
        aSeenInLoad = &frmA::Default();
        aLoadsSeenInLoad = frmA::n.loads;
    }
};

void frmA::Form_Load() {
    ++n.loads;
    // Connected before setValue, or the click that it raises would be missed.
    connect(chkAppend, &CheckBox::Click, this, [this] { ++appendClicks; });
    chkAppend->setValue(1);  // handlers run during the load of a hidden window too
    frmB::Default();
}

// A window that may refuse to close, like the console while the link is open.
class frmRefuser : public Form {
    Q_OBJECT
public:
    static frmRefuser& Default() { return forms::Default<frmRefuser>(); }
    static inline Counts n;
    static inline bool refuse = false;
    // Starts true so that false can only come from the nested call.
    static inline bool nestedUnloadResult = true;
    static inline bool unloadAgainInside = false;
    frmRefuser() { ++n.built; }

protected:
    void Form_Load() override { ++n.loads; }
    void Form_QueryUnload(bool& cancel) override {
        ++n.queries;
        cancel = refuse;
    }
    void Form_Unload(bool&) override {
        ++n.unloads;
        // A second Exit reaching this window while its unload handler yields.
        if (unloadAgainInside) nestedUnloadResult = forms::Unload<frmRefuser>();
    }
};

struct FormsTest : ::testing::Test {
    void SetUp() override {
        // The counters are zeroed after the reset, so handlers that it might run leave no trace in
        // them.
        ResetRuntime();
        frmA::n = {};
        frmB::n = {};
        frmRefuser::n = {};
        frmRefuser::refuse = false;
        frmRefuser::unloadAgainInside = false;
    }
    void TearDown() override {
        // A hook may hold references to locals of the test body, which are gone by now.
        SetYieldHook(nullptr);
        ResetRuntime();
    }
};

TEST_F(FormsTest, FirstReferenceBuildsHiddenAndReferencesInsideTheLoadGetTheSameWindow) {
    // This one call runs a chain: frmA is built and starts to load, its load references frmB, and
    // frmB's load refers back to frmA.
    frmA& a = frmA::Default();
    EXPECT_EQ(frmA::n.built, 1);
    EXPECT_EQ(frmA::n.loads, 1);
    EXPECT_EQ(frmB::n.loads, 1);
    EXPECT_EQ(frmB::Default().aSeenInLoad, &a);
    EXPECT_EQ(frmB::Default().aLoadsSeenInLoad, 1);  // frmA's load was under way, not started again
    EXPECT_EQ(&frmA::Default(), &a);
    EXPECT_EQ(frmA::n.built, 1);

    EXPECT_FALSE(a.isVisible());
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_EQ(a.appendClicks, 1);
    EXPECT_EQ(a.chkAppend->Value(), 1);
}

TEST_F(FormsTest, RefusedUnloadKeepsTheWindowAndAnAcceptedOneReloadsAfreshOnNextReference) {
    frmA& old = frmA::Default();
    old.Show();
    // Differs from the 1 that loading sets, so the fresh window below can be told from the old
    // one.
    old.chkAppend->setValue(0);
    QPointer<frmA> oldPtr(&old);

    frmRefuser::Default();
    frmRefuser::refuse = true;
    EXPECT_FALSE(forms::Unload<frmRefuser>());
    EXPECT_TRUE(frmRefuser::Default().IsLoaded());
    EXPECT_EQ(frmRefuser::n.unloads, 0);
    frmRefuser::refuse = false;
    EXPECT_TRUE(forms::Unload<frmRefuser>());
    EXPECT_EQ(frmRefuser::n.unloads, 1);
    EXPECT_FALSE(forms::IsLoaded<frmRefuser>());

    // Unload takes the window out of use but leaves the object in memory, so the checks through
    // old stay valid.
    EXPECT_TRUE(old.Unload());
    EXPECT_FALSE(old.IsLoaded());
    EXPECT_FALSE(old.isVisible());
    EXPECT_FALSE(old.tmrPoll->Enabled());  // its timers stop with it
    old.Show();                            // a stale reference cannot bring it back
    EXPECT_FALSE(old.isVisible());

    frmA& fresh = frmA::Default();
    EXPECT_NE(&fresh, &old);
    EXPECT_EQ(frmA::n.loads, 2);
    EXPECT_EQ(fresh.chkAppend->Value(), 1);  // the design state plus its load, not the old value
    EXPECT_TRUE(fresh.tmrPoll->Enabled());
    EXPECT_TRUE(oldPtr);  // kept alive: a handler of it may still be running
    EXPECT_EQ(frmRefuser::Default().IsLoaded(), true);
    EXPECT_EQ(frmRefuser::n.loads, 2);
}

TEST_F(FormsTest, UnloadingAWindowThatIsNotLoadedDoesNothingAndBuildsNothing) {
    EXPECT_TRUE(forms::Unload<frmRefuser>());
    EXPECT_EQ(frmRefuser::n.built, 0);
    EXPECT_FALSE(forms::IsLoaded<frmRefuser>());
}

TEST_F(FormsTest, UnloadReachingAWindowWhoseUnloadIsUnderWayRunsNothingTwice) {
    frmRefuser::Default();
    frmRefuser::unloadAgainInside = true;
    EXPECT_TRUE(forms::Unload<frmRefuser>());
    // The inner call reports false because the unload under way is not finished yet; the outer one
    // completes it and reports true.
    EXPECT_FALSE(frmRefuser::nestedUnloadResult);
    EXPECT_EQ(frmRefuser::n.queries, 1);
    EXPECT_EQ(frmRefuser::n.unloads, 1);
    EXPECT_FALSE(forms::IsLoaded<frmRefuser>());
}

TEST_F(FormsTest, ClosingFromTheFrameIsAnUnloadTheWindowMayRefuse) {
    frmRefuser& w = frmRefuser::Default();
    w.Show();
    frmRefuser::refuse = true;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.IsLoaded());
    EXPECT_TRUE(w.isVisible());
    frmRefuser::refuse = false;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.IsLoaded());
    EXPECT_EQ(frmRefuser::n.unloads, 1);
}

TEST_F(FormsTest, RegistryListsLoadedWindowsAndFindsThemByName) {
    frmA::Default();  // loads frmB too
    frmRefuser::Default();
    std::vector<QString> names;
    for (Form* f : LoadedForms()) names.push_back(f->Name());
    // frmA stands first although frmB, loaded from inside it, finishes its load earlier.
    EXPECT_EQ(names, (std::vector<QString>{"frmA", "frmB", "frmRefuser"}));

    Form* a = FindLoadedForm(QStringLiteral("frmA"));
    ASSERT_EQ(a, &frmA::Default());
    EXPECT_EQ(FindControl<CheckBox>(a, QStringLiteral("chkAppend")), frmA::Default().chkAppend);
    a->Unload();
    EXPECT_EQ(FindLoadedForm(QStringLiteral("frmA")), nullptr);
    // The old reference is still safe to ask; its controls are no longer offered.
    EXPECT_EQ(FindControl<CheckBox>(a, QStringLiteral("chkAppend")), nullptr);
    EXPECT_EQ(FindControl<CheckBox>(nullptr, QStringLiteral("chkAppend")), nullptr);
}

TEST_F(FormsTest, UnloadAllGoesOnPastARefusal) {
    frmA::Default();
    frmRefuser::Default();
    frmRefuser::refuse = true;
    // False reports that a window stayed; the other two are unloaded all the same.
    EXPECT_FALSE(UnloadAll());
    EXPECT_FALSE(forms::IsLoaded<frmA>());
    EXPECT_FALSE(forms::IsLoaded<frmB>());
    EXPECT_TRUE(forms::IsLoaded<frmRefuser>());
    frmRefuser::refuse = false;
    EXPECT_TRUE(UnloadAll());
}

class frmActive : public Form {
    Q_OBJECT
public:
    int activations = 0;

protected:
    void Form_Activate() override { ++activations; }
};

// Default keeps one window per class, so a second window needs a second type. activations is an
// instance member and counts separately in each.
class frmActive2 : public frmActive {
    Q_OBJECT
};

TEST_F(FormsTest, ActivateRunsWhenAnotherOfOurWindowsWasActiveBefore) {
    frmActive& one = forms::Default<frmActive>();
    frmActive2& two = forms::Default<frmActive2>();
    one.Show();
    QApplication::setActiveWindow(&one);
    QCoreApplication::processEvents();
    EXPECT_EQ(one.activations, 1);
    two.Show();
    QApplication::setActiveWindow(&two);
    QCoreApplication::processEvents();
    EXPECT_EQ(two.activations, 1);
    QApplication::setActiveWindow(&one);
    QCoreApplication::processEvents();
    EXPECT_EQ(one.activations, 2);
    // Leaving the application and coming back to the same window is no activation.
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&one);
    QCoreApplication::processEvents();
    EXPECT_EQ(one.activations, 2);
}

// The program end, from deep inside nested handlers: a collection loop yields, the Exit
// button's click runs inside that yield, Exit unloads the about box and then the console,
// whose unload yields once and ends the program.
class frmAboutX : public Form {
    Q_OBJECT
public:
    static inline Counts n;
    frmAboutX() { ++n.built; }

protected:
    void Form_Load() override { ++n.loads; }
    void Form_Unload(bool&) override { ++n.unloads; }
};

class frmConsoleX : public Form {
    Q_OBJECT
public:
    static inline Counts n;

protected:
    void Form_Unload(bool&) override {
        ++n.unloads;
        // Yields with this window's unload half done, then ends the program while the sensor
        // window's handlers are still on the stack.
        DoEvents();
        EndProgram();
    }
};

class frmSensorX : public Form {
    Q_OBJECT
public:
    static inline Counts n;
    // The two flags that start true are expected to turn false, so a handler that never ran fails
    // the test. They are static because the window is freed before they are read.
    static inline bool loopEnded = false, afterConsole = false, visibleAfterEnd = true,
                       aboutShownAfterEnd = true;
    static inline int passes = 0;

    void cmdCollectData_Click() {
        while (!EndRequested() && passes < 100000) {
            ++passes;
            DoEvents();
        }
        loopEnded = true;
    }
    void Command4_Click() {
        forms::Unload<frmAboutX>();
        // EndProgram, called in here, returns like an ordinary function, so control comes back and
        // this handler goes on running.
        forms::Unload<frmConsoleX>();
        visibleAfterEnd = isVisible();
        // After the end a reference must still yield an object to call, though Show has no effect
        // on it.
        forms::Default<frmAboutX>().Show();
        aboutShownAfterEnd = forms::Default<frmAboutX>().isVisible();
        // A handler has to test this after a call that may end the program; going on would unload
        // this window too.
        if (EndRequested()) return;
        afterConsole = true;
        Unload();
    }

protected:
    void Form_Unload(bool&) override { ++n.unloads; }
};

struct EndProgramTest : FormsTest {
    QTimer failsafe;
    void SetUp() override {
        FormsTest::SetUp();
        frmAboutX::n = frmConsoleX::n = frmSensorX::n = {};
        frmSensorX::loopEnded = frmSensorX::afterConsole = false;
        frmSensorX::visibleAfterEnd = frmSensorX::aboutShownAfterEnd = true;
        frmSensorX::passes = 0;
        // Only against a hang of a broken build; a working one returns long before.
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        failsafe.start(20000);
    }
};

TEST_F(EndProgramTest, FromNestedHandlersHidesEverythingEndsTheLoopsAndQuitsOnceUnwound) {
    QPointer<frmSensorX> sensor = &forms::Default<frmSensorX>();
    sensor->Show();
    forms::Default<frmConsoleX>();
    forms::Default<frmAboutX>().Show();

    int yields = 0;
    SetYieldHook([&] {
        // Equality, not >=, so the click is posted once. It is a zero timer, so it runs in a
        // yield's event processing, nested inside cmdCollectData_Click.
        if (++yields == 3) QTimer::singleShot(0, [] { forms::Default<frmSensorX>().Command4_Click(); });
    });
    QTimer::singleShot(0, [] { forms::Default<frmSensorX>().cmdCollectData_Click(); });
    const int rc = QApplication::exec();

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(EndRequested());
    EXPECT_TRUE(frmSensorX::loopEnded);
    EXPECT_LT(frmSensorX::passes, 100);
    EXPECT_FALSE(frmSensorX::afterConsole);
    EXPECT_FALSE(frmSensorX::visibleAfterEnd);
    EXPECT_FALSE(frmSensorX::aboutShownAfterEnd);
    EXPECT_EQ(frmAboutX::n.unloads, 1);
    EXPECT_EQ(frmAboutX::n.loads, 1);  // the late reference after the end built no loaded window
    EXPECT_EQ(frmConsoleX::n.unloads, 1);
    EXPECT_EQ(frmSensorX::n.unloads, 0);  // the end runs no further unload handler
    EXPECT_FALSE(sensor);                 // freed once the event loop had returned
}

TEST_F(EndProgramTest, BeforeTheEventLoopStartsTheLoopReturnsAtOnce) {
    forms::Default<frmSensorX>().Show();
    EndProgram();
    EXPECT_FALSE(forms::Default<frmSensorX>().isVisible());
    // QCoreApplication::quit has no effect before exec runs, so the runtime has to remember the
    // end until then.
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(EndProgramTest, AfterTheEndUnloadRunsNoHandler) {
    frmRefuser::Default();
    frmRefuser::refuse = true;
    EndProgram();
    // Succeeds although refuse is set, because Form_QueryUnload is no longer asked.
    EXPECT_TRUE(forms::Unload<frmRefuser>());
    EXPECT_EQ(frmRefuser::n.queries, 0);
    EXPECT_EQ(frmRefuser::n.unloads, 0);
}

}  // namespace

#include "form_test.moc"
