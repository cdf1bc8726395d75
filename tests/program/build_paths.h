#pragma once

// Where the built program and the files that the whole-run tests read are. CMake writes
// these paths into a file of the build folder (build_paths.cpp.in), the only source that
// names them: every other test source compiles to the same object in any checkout, so
// that a build of another clone takes them from the compiler cache.

namespace testg::testing {

extern const char* const kProgramPath;     // the built testg
extern const char* const kSessionsFolder;  // the golden sessions, NAME.in, .out, .err, .status
extern const char* const kRoadRecordPath;  // the road's record at a fixed clock (web/test/fixtures)

}  // namespace testg::testing
