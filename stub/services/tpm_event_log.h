#pragma once

/// Gives the kernel a copy of the firmware's TPM event log as it stands now, since the log itself goes with boot
/// services. Installs nothing without a TPM, or for a log whose bounds make no sense.
void install_tpm_event_log_table();
