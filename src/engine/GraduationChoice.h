#pragma once

namespace tavlo {

// The choice the arrows move between on the graduation screen.
enum class GraduationChoice { keepLearning, practice };

}  // namespace tavlo
