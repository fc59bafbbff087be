#include "accounts/ProgramHelp.h"

#include "accounts/ProgramSettings.h"
#include "core/platform/AppContext.h"

namespace torvale {

ProgramHelp::ProgramHelp(AppContext &context, QObject *parent)
    : HelpService(context.services(), parent), m_context(context)
{
    // Read each time, as the rest of the settings file.
    setOverrideFile(
        [settingsFile = context.settingsFile()] { return ProgramSettings(settingsFile).helpFile(); });
    context.setHelp(this);
    watchApplication();
}

ProgramHelp::~ProgramHelp()
{
    if (m_context.help() == this)
        m_context.setHelp(nullptr);
}

} // namespace torvale
