#pragma once

#include <QDialog>

#include <functional>
#include <type_traits>
#include <utility>

namespace torvale {

// How a window runs a modal dialog: by default QDialog::exec(); a test hands
// in one that plays the user instead (tests/support/DialogScript.h). Every
// modal dialog a window opens goes through one of these, and every message,
// input box and file choice through DesktopServices, so no test ever blocks
// on a real modal window.
//
// The runner returns the dialog's result code. A callable that returns
// nothing may be given as well; the dialog's result() is taken then.
class DialogRunner
{
public:
    DialogRunner() = default;
    template <typename F, typename = std::enable_if_t<std::is_invocable_v<F &, QDialog &> &&
                                                      !std::is_same_v<std::decay_t<F>, DialogRunner>>>
    DialogRunner(F run) // NOLINT: implicit, so a lambda is a runner
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F &, QDialog &>>) {
            m_run = [run = std::move(run)](QDialog &dialog) mutable {
                run(dialog);
                return dialog.result();
            };
        } else {
            m_run = [run = std::move(run)](QDialog &dialog) mutable { return int(run(dialog)); };
        }
    }

    // Runs the dialog modally and returns its result code.
    int operator()(QDialog &dialog) const { return m_run ? m_run(dialog) : execModal(dialog); }

    // QDialog::exec(), then the activation back to the window the dialog
    // belongs to. A window manager gives it back by itself when the dialog
    // alone closes, but not always when a message box and the dialog close
    // one after the other ("Added new contact", then the window): it then
    // finds no window to give the focus to, and typing goes nowhere.
    static int execModal(QDialog &dialog);

private:
    std::function<int(QDialog &)> m_run;
};

} // namespace torvale
