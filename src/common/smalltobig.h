#pragma once

#include <optional>

#include <QString>

#include "common/money.h"

// An amount in Chinese capital numerals as printed on bills: rounded to two
// decimals (halves away from zero, as the printed figure), one digit word and
// one unit word per position from 分 up to 仟亿, zeros written out, "负" in
// front of a negative amount. Fourteen unit words cover amounts below 10^12;
// a larger amount has no correct writing here and gives nothing, so a caller
// shows a marker instead of wrong words.
std::optional<QString> SmallToBig(Money amount);
