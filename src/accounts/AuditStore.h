#pragma once

#include "core/files/ReportDocument.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace torvale {

class Connection;

// Reading the audit trail (the table AuditLog, written by the database's
// triggers: core/db/SchemaAudit.h) for the Tracking windows and the
// account's history, and the texts they show.
namespace AuditStore {

// One changed column of an entry, as text: an insert has no old value, a
// delete no new one.
struct Change
{
    QString column;
    QString oldValue;
    QString newValue;
};

struct Entry
{
    qlonglong id = 0; // 0 for a load known only from the load log
    QDateTime when;
    QString who;
    QString workstation;
    QString table;
    QString key;
    std::optional<qlonglong> account;
    QString action; // insert, update, delete, close, load, truncate
    QVector<Change> changes;
    // What the Short Pay Log adds: "short 20.00 of the charge 100.00".
    QString note;
};

// Whose entries and which days; empty parts let every entry through.
struct Filter
{
    QString user;
    QDate from;
    QDate to;
};

// The six logs of the Tracking menu.
enum class Log { Download, Invoice, Paid, Adjustment, CheckDeposit, ShortPay };

// Every log, in the menu's order; its title ("Download Log") and its
// window's objectName ("frmDownloadLog").
QVector<Log> logs();
QString logTitle(Log log);
QString logObjectName(Log log);

// The entries of a log, newest first:
// - Download: the files loaded (one entry each), and the loads the load log
//   holds from before the trail began;
// - Invoice: the changes and loads of Invoice and ContainerInvoice;
// - Paid: the payments posted to, changed in and removed from the payment
//   work table, the batches closed, and the loads of Paid;
// - Adjustment: the changes and loads of AdjustmentTable;
// - CheckDeposit: the changes and loads of the ledger book (GreenBook);
// - ShortPay: the payments posted or changed in the work table below the
//   charge of their invoice line (the line whose ItemSerialNumber is the
//   payment's air bill).
QVector<Entry> logEntries(Connection &connection, Log log, const Filter &filter);

// Every change to an account, its notes, recalls and contacts, newest first.
QVector<Entry> accountHistory(Connection &connection, qlonglong account, const Filter &filter = {});

// The users the trail names, in order.
QStringList users(Connection &connection);

// ------------------------------------------------------------- rules

// The changed columns of an entry's JSON ([[column, old, new], ...]) as
// texts: amounts with two decimals, yes/no for flags, date/times with a
// blank, the columns spelt as the program spells them.
QVector<Change> parseChanges(const QString &table, const QString &json);
// "Company: Acme → Acme Inc; ZIP: 10001 → 10002" (an update), "Company:
// Acme; ..." (the values an insert, load or close wrote, or a delete
// removed), then the note.
QString changesText(const Entry &entry);
// "(empty)" for an empty value, else the value.
QString shownValue(const QString &value);
// The entry's time as the windows show it: month/day/year hours:minutes:seconds.
QString whenText(const QDateTime &when);

// A log as a report and a CSV file: When, Who, Workstation, Table, Key,
// Action, What changed; one row per entry.
ReportDocument logReport(const QString &title, const QVector<Entry> &entries);
// An account's history: When, Who, Workstation, Table, Key, Action, Field,
// Old, New; one row per changed column (an entry without columns: one row).
ReportDocument historyReport(const QString &title, const QVector<Entry> &entries);

} // namespace AuditStore

} // namespace torvale
