#pragma once
// Colour science: image values, profiles, transfer curves and Lab conversion.

#include "colour/lab_conversion.hpp"
#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "colour/transfer_curves.hpp"
