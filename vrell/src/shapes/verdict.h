// What the closed-form and sampled steps of an exact pair test settle before its last step, the
// GJK distance test: the shapes are apart, they touch, or GJK has to decide.
#pragma once

namespace vrell {

enum class Verdict : unsigned char { apart, touching, open };

}  // namespace vrell
