#pragma once

// The build of this program: the commit it was built from, as git's short
// hash, with "+" when the tree had changes, or "unknown" outside git. It is
// defined in a source file generated at build time, so that a new commit
// recompiles that one file and nothing that includes this header.
namespace vormelind {

extern const char* const kBuildId;

}  // namespace vormelind
