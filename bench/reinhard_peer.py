"""The plain array script a person would write for a Reinhard colour transfer, as the peer of a
whole lumarix-match run: OpenCV reads both PNGs, converts them to float Lab, moves each channel
of the target to the reference's mean and deviation with numpy, converts back and writes a PNG.

    python3 bench/reinhard_peer.py REFERENCE TARGET OUT.png [PNG_LEVEL]

PNG_LEVEL is zlib's level for the written file (OpenCV's own default when not given).
"""
import sys

import cv2
import numpy as np


def lab_of(path):
    bgr = cv2.imread(path, cv2.IMREAD_COLOR)
    return cv2.cvtColor(bgr.astype(np.float32) / 255.0, cv2.COLOR_BGR2Lab)


def main():
    reference, target, out = sys.argv[1:4]
    params = [cv2.IMWRITE_PNG_COMPRESSION, int(sys.argv[4])] if len(sys.argv) > 4 else []
    ref = lab_of(reference).reshape(-1, 3)
    tgt = lab_of(target)
    flat = tgt.reshape(-1, 3)
    ref_mean, ref_std = ref.mean(axis=0), ref.std(axis=0)
    tgt_mean, tgt_std = flat.mean(axis=0), flat.std(axis=0)
    matched = (tgt - tgt_mean) * (ref_std / np.maximum(tgt_std, 1e-6)) + ref_mean
    bgr = cv2.cvtColor(matched.astype(np.float32), cv2.COLOR_Lab2BGR)
    cv2.imwrite(out, np.clip(bgr * 255.0 + 0.5, 0, 255).astype(np.uint8), params)


if __name__ == "__main__":
    main()
