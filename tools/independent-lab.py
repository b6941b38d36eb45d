#!/usr/bin/python3
"""The colours of an image file as its embedded profile says them, read without Lumarix.

    tools/independent-lab.py FILE

Pillow reads the file (PNG, JPEG or TIFF) and the profile it carries (an ICC profile, or a
PNG's sRGB chunk, for which Little CMS's own built-in sRGB stands in); Little CMS's transicc
takes every pixel through that profile to the XYZ of the profile connection space (relative
colorimetric, no precalculation). The profile's chromatic adaptation (its chad tag, read by
Pillow) is then undone, giving the XYZ under the profile's own white, and CIE Lab is taken
relative to that white.

Prints the profile's description and its white (X Y Z) on the first line, then one line per
pixel in reading order: R G B as Pillow decoded them (8 bits) and L a b. Exits 1 with a
message when the file carries no profile; 2 when Pillow or transicc is missing.
"""
import io
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageCms
except ImportError:
    print("Pillow (python3-pil) is not installed", file=sys.stderr)
    sys.exit(2)

D50 = (0.9642, 1.0, 0.8249)  # the connection space's white, as Little CMS holds it


def inverse(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return (((e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det),
            ((f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det),
            ((d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det))


def times(m, v):
    return tuple(sum(m[r][k] * v[k] for k in range(3)) for r in range(3))


def lab(xyz, white):
    def f(t):
        return t ** (1.0 / 3.0) if t > 216.0 / 24389.0 else (24389.0 / 27.0 * t + 16.0) / 116.0
    fx, fy, fz = (f(xyz[k] / white[k]) for k in range(3))
    return 116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    image = Image.open(sys.argv[1])
    icc = image.info.get("icc_profile")
    with tempfile.NamedTemporaryFile(suffix=".icc") as saved:
        if icc:
            profile = ImageCms.ImageCmsProfile(io.BytesIO(icc)).profile
            saved.write(icc)
            saved.flush()
            source = saved.name
        elif "srgb" in image.info:
            profile = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).profile
            source = "*sRGB"
        else:
            print(sys.argv[1] + ": the file carries no colour profile", file=sys.stderr)
            return 1
        pixels = list(image.convert("RGB").getdata())
        lines = "".join("%d %d %d\n" % p for p in pixels)
        try:
            done = subprocess.run(["transicc", "-n", "-t1", "-c0", "-i" + source, "-o*XYZ"],
                                  input=lines, capture_output=True, text=True, check=True)
        except FileNotFoundError:
            print("transicc (liblcms2-utils) is not installed", file=sys.stderr)
            return 2
    pcs = [tuple(float(v) / 100.0 for v in line.split()) for line in done.stdout.splitlines()
           if line.strip()]
    if len(pcs) != len(pixels):
        print("transicc gave %d colours for %d pixels" % (len(pcs), len(pixels)), file=sys.stderr)
        return 1
    adaptation = profile.chromatic_adaptation
    undo = inverse(adaptation[0]) if adaptation else ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    white = times(undo, D50)
    out = [profile.profile_description.strip() + "\t%.6f %.6f %.6f" % white]
    for p, xyz in zip(pixels, pcs):
        out.append("%d %d %d %.4f %.4f %.4f" % (p + lab(times(undo, xyz), white)))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
