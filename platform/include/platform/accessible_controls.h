#pragma once

// Makes the program's controls that Qt does not present well known to
// assistive technology in their own way: drop-down lists named for what they
// are for, and status lines. Done once, when the application is made.
void InstallAccessibleControls();
