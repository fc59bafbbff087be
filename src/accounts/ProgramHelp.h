#pragma once

#include "ui/HelpService.h"

namespace torvale {

class AppContext;

// The program's help, set up once at start-up (and by the tests the same
// way): the guide built into the program, unless torvale.ini's [Help] File
// names a help file of the installation's own; F1 in every window. It is the
// context's help desk while it lives.
class ProgramHelp : public HelpService
{
    Q_OBJECT

public:
    explicit ProgramHelp(AppContext &context, QObject *parent = nullptr);
    ~ProgramHelp() override;

private:
    AppContext &m_context;
};

} // namespace torvale
