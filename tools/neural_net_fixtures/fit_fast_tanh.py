#!/usr/bin/env python3
"""Fits the coefficients of fastmath::fastTanh (libs/fast_math/FastTanh.h).

tanh(x) ~ x * P(x^2) / Q(x^2) on |x| <= 9 with P and Q of degree 4 in x^2 (a ninth-order
numerator), P(0) = Q(0) = 1 so that the approximation is exact in slope at zero. The fit
minimises the largest absolute error by Lawson's iteratively reweighted least squares on the
linearised residual x P - tanh Q. Prints the coefficients and the error of a float32
evaluation (Horner, as the C++ code does it).
"""
import numpy as np

CLAMP = 9.0


def fit(iterations=200):
    x = np.linspace(0.0, CLAMP, 40001)[1:]
    t = np.tanh(x)
    y = x * x
    lawson = np.ones_like(x)
    q_prev = np.ones_like(x)
    best = None
    for _ in range(iterations):
        # unknowns p1..p4, q1..q4 (p0 = q0 = 1)
        a = np.stack([x * y**k for k in range(1, 5)] + [-t * y**k for k in range(1, 5)], axis=1)
        b = t - x
        w = np.sqrt(lawson) / q_prev
        sol, *_ = np.linalg.lstsq(a * w[:, None], b * w, rcond=None)
        p = np.concatenate([[1.0], sol[:4]])
        q = np.concatenate([[1.0], sol[4:]])
        pq = np.polyval(p[::-1], y)
        qq = np.polyval(q[::-1], y)
        err = x * pq / qq - t
        worst = np.abs(err).max()
        if best is None or worst < best[0]:
            best = (worst, p, q)
        lawson = lawson * np.abs(err)
        lawson /= lawson.sum()
        q_prev = qq
    return best


def float32_error(p, q):
    xs = np.linspace(-12.0, 12.0, 4000001).astype(np.float32)
    xc = np.clip(xs, np.float32(-CLAMP), np.float32(CLAMP))
    y = xc * xc
    pf = p.astype(np.float32)
    qf = q.astype(np.float32)
    num = pf[4]
    den = qf[4]
    for k in (3, 2, 1, 0):
        num = num * y + pf[k]
        den = den * y + qf[k]
    r = np.clip(xc * num / den, np.float32(-1), np.float32(1))
    return np.abs(r.astype(np.float64) - np.tanh(xs.astype(np.float64))).max()


if __name__ == "__main__":
    worst, p, q = fit()
    print("rational fit, max abs error in double: %.3e" % worst)
    print("numerator   p0..p4:", ", ".join("%.9ef" % v for v in p))
    print("denominator q0..q4:", ", ".join("%.9ef" % v for v in q))
    print("float32 evaluation, max abs error: %.3e" % float32_error(p, q))
