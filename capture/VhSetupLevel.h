#pragma once
// Where a problem set-up file lives: with the problem (the data folder's
// "probspec", named by the problem), with the subject ("subject", named by
// the subject) or in the capture folder.
enum class VhSetupLevel : int { Problem = 0, Subject = 1, Capture = 2 };
