#pragma once

// The real program `corvanta` on the demo profile (own home, XDG folders, TMPDIR, log file,
// local disk and the settings file of the demo peers) on a virtual screen, found on the
// accessibility bus: what the end-to-end tests and the start benchmark drive. Nothing it does
// reaches outside the profile's folder.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

#include "support/atspi_client.h"
#include "support/x_input.h"
#include "support/xvfb_display.h"

namespace corvanta::test {

class DemoProgram {
public:
    // `profile`: the folder of the program's own folders; `settingsFile`: the demo settings;
    // `sessionBus`: the address of a D-Bus session of the program's own (its keyring's), none
    // for the test's.
    DemoProgram(const XvfbDisplay& screen, const AtSpiClient& client, QString profile,
                QString settingsFile, QString sessionBus = {});
    ~DemoProgram();
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

    // Starts the program (with `arguments` on its command line, as the desktop starts it for a
    // link); true once it joined the accessibility bus within the deadline.
    bool start(std::chrono::milliseconds deadline, const QStringList& arguments = {});
    // A second start with `argument` on its command line, as the desktop starts the program for
    // a link: it hands the argument to the running program and ends. True when it ended within
    // the deadline without opening a window of its own.
    bool startAgainWith(const QString& argument, std::chrono::milliseconds deadline);
    QProcess& process() { return process_; }
    // The one drive the program's local disk offers, a folder of the profile.
    QString localDisk() const;
    // The program's log file, in the profile.
    QString logFile() const;
    // The web addresses and files the program handed to the desktop's opener, in order: the
    // opener is a stand-in of the profile that only notes them down.
    QStringList openedAddresses() const;
    // What the program printed (its standard output and error), in the profile.
    QString outputFile() const;
    // The lines of that output that tell of a fault rather than of the program's work: a broken
    // image, a font scaled below zero, a TLS connection closed after Qt's plug-ins, a failed load
    // that names nothing the user can act on, a web page's handshake with a server the program
    // trusts refused by the web engine, a backend request for a local connection. From byte
    // `from` of the output on.
    QStringList faultLines(qint64 from = 0) const;
    const AtSpiClient::Node& app() const { return *app_; }

    // The first node of that role and name; empty after the deadline.
    std::optional<AtSpiClient::Node> find(const QString& role, const QString& name,
                                          std::chrono::milliseconds deadline) const;
    // Finds and presses a control of any pressable role (button, tab, list entry) through the
    // accessibility bus.
    bool press(const QString& name, std::chrono::milliseconds deadline) const;

    // Every shown node of the program (AtSpiClient::shown), walked anew unless a hold keeps the
    // last walk.
    QList<AtSpiClient::Element> tree() const;
    // While a hold lives, `tree` (and the first look of `findShown`) answers the walk it made
    // first until input is sent to the screen: a test that asks several questions of a screen
    // that cannot have changed in between walks it once. A look that waits (a deadline) walks
    // anew. Holds nest.
    class TreeHold {
    public:
        explicit TreeHold(const DemoProgram& program) : program_(&program) { ++program_->holds_; }
        ~TreeHold() {
            if (--program_->holds_ == 0) program_->heldTree_.reset();
        }
        TreeHold(const TreeHold&) = delete;
        TreeHold& operator=(const TreeHold&) = delete;

    private:
        const DemoProgram* program_;
    };
    [[nodiscard]] TreeHold holdTree() const { return TreeHold(*this); }
    // How many walks of the whole tree the test made, and how long they took: the cost of
    // looking at the screen over the accessibility bus.
    int walks() const { return walks_; }
    qint64 walkMs() const { return walkMs_; }

    // Real input on the program's screen.
    XInput& input() { return input_; }
    // The first shown node of that role (any when empty) and name, looked for again until the
    // deadline.
    std::optional<AtSpiClient::Element> findShown(const QString& role, const QString& name,
                                                  std::chrono::milliseconds deadline) const;
    // The same once enabled, then a real click (or double or right click) at its middle,
    // scrolled into view with the wheel first where its list shows it only in part. False when
    // no such node was there, enabled, in time.
    bool click(const QString& role, const QString& name, std::chrono::milliseconds deadline,
               XInput::Button button = XInput::Button::left, int count = 1);
    // Where a click on the element lands: its middle once scrolled into view with the wheel
    // (each turn looks at the tree again); empty when it cannot be brought into view. A toast
    // over that place is waited out first: it would take the click.
    std::optional<QPoint> target(const AtSpiClient::Element& element);

    // The program still runs and its event loop answers the accessibility bus within `within`.
    bool answers(std::chrono::milliseconds within);
    // What went wrong with a program that crashed (the signal, the stack its crash handler
    // printed and its core's backtrace; without a core the printed stack alone) or hangs (the
    // event loop's thread, taken by attaching the debugger).
    QString backtrace();
    // The stack the program printed when a fatal signal hit it; empty when it printed none.
    QString crashReport() const;
    // True when the program ended by a signal.
    bool crashed() const;
    // The first run up to the home page: "Start now", "Microsoft SharePoint", "Sign in with
    // Microsoft" (the OpenID peer signs the account in by itself), then the library entry
    // `library` is waited for. True when it got there.
    bool signInFirstRun(const QString& library, std::chrono::milliseconds deadline) const;
    // Closes the window as its close button would and waits for the program's end; its exit
    // code, or -1 when it did not end in time or crashed.
    int close(std::chrono::milliseconds deadline);
    // How many shown windows the last close asked to close.
    int windowsAskedToClose() const { return windowsAsked_; }
    void kill();

private:
    // The element's middle where it comes to rest, scrolled into view.
    std::optional<QPoint> restingPoint(const AtSpiClient::Element& element);

    const XvfbDisplay& screen_;
    const AtSpiClient& client_;
    QString profile_;
    QString settingsFile_;
    QString sessionBus_;
    QProcess process_;
    XInput input_;
    // The program's working folder, where a crash leaves its core.
    QTemporaryDir workDir_;
    std::optional<AtSpiClient::Node> app_;
    int windowsAsked_ = 0;
    // A walk of the whole tree, counted.
    QList<AtSpiClient::Element> walk() const;
    mutable int holds_ = 0;
    mutable std::optional<QList<AtSpiClient::Element>> heldTree_;
    // The input count when the held walk was made.
    mutable quint64 heldAt_ = 0;
    mutable int walks_ = 0;
    mutable qint64 walkMs_ = 0;
};

}  // namespace corvanta::test
