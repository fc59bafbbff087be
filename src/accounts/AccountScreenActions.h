#pragma once

#include <QStringList>

class QWidget;

namespace torvale {

// What a command may ask of the account screen beyond the session: the
// visual steps of the screen and the window its dialogs belong to. The
// account screen implements it; commands hold it instead of the screen.
class AccountScreenActions
{
public:
    virtual ~AccountScreenActions() = default;

    // The window a command's dialogs and messages belong to.
    virtual QWidget *dialogParent() = 0;
    // Writes an edit dialog's fields into the shown row (see AccountScreen).
    virtual bool Update_Record(const QStringList &dialogFields) = 0;
    // Requeries the list, goes to its last account and shows its lists.
    virtual void ShowLast() = 0;
    // Shows the shown account's recalls, notes and risk summary afresh.
    virtual void LoadAllData() = 0;
    // Binds the screen's fields to the account list again.
    virtual void FillBoxes() = 0;
    // Closes the account list; failures are logged.
    virtual void CloseTable() = 0;
    // Status bar panel 1 to 6.
    virtual void setPanelText(int panel, const QString &text) = 0;

    // The text the shown account's field shows (txtFields(0) to (16)), and
    // a new text for it, written to the row when the row is next written.
    virtual QString shownText(int field) const = 0;
    virtual void setShownText(int field, const QString &text) = 0;
    // The restriction status and reason as shown (lblWatchStatus and
    // lblWatchReason), written to the row like the fields.
    virtual QString restrictionStatus() const = 0;
    virtual QString restrictionReason() const = 0;
    virtual void setRestriction(const QString &status, const QString &reason) = 0;
    // Colours the restriction after its text has changed.
    virtual void applyRestrictionColour() = 0;

protected:
    AccountScreenActions() = default;
    AccountScreenActions(const AccountScreenActions &) = default;
    AccountScreenActions &operator=(const AccountScreenActions &) = default;
};

} // namespace torvale
