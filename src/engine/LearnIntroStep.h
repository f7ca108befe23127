#pragma once

namespace tavlo {

// The pages of the learn mode introduction, in the order they show.
enum class LearnIntroStep { brief, timing, letters };

}  // namespace tavlo
