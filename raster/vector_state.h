#pragma once

// Code elsewhere in the process (a library's wide vector routine that does
// not clean up after itself) can leave the upper halves of the vector
// registers in use. Until they are cleared, every instruction of the plain
// SSE code this program is built as waits on them: on some processors the
// radar video then takes twice its time. Clears them where the processor has
// them (a no-op elsewhere); cheap enough to call once per tick.
void ClearUpperVectorState();
