#pragma once

/** In the program the framework passes over the errors the X server reports (about a window that has gone while a
    request about it was on its way, say); in any other process, as this test program, it leaves the X library's
    own handler, which prints the error and ends the process. Display tests pass them over as the program does,
    printing each. Nothing happens without a display. */
void passOverXErrorsAsTheProgramDoes();
