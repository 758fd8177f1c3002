#!/usr/bin/env python3
"""Compares two `ffglhost validate --json` reports check by check.

    compare-verdicts.py EXPECTED.json ACTUAL.json   # exit 1 when they differ
    compare-verdicts.py --show REPORT.json           # one line per check

The reports must hold the same checks, each with the same status (pass,
fail, skip), and the same overall verdict; a check that ACTUAL marks as not
available on its platform is left out of the comparison and listed. The
exit code of each run, when a file REPORT.json.code beside it holds it, must
agree too. Details (times, crash signals or exception codes) may differ.
"""
import json
import os
import sys


def load(path):
    with open(path, encoding="utf-8") as file:
        report = json.load(file)
    code = None
    if os.path.exists(path + ".code"):
        with open(path + ".code", encoding="utf-8") as file:
            code = int(file.read().strip())
    return report, code


def show(path):
    report, code = load(path)
    for check in report["checks"]:
        mark = " (not available here)" if check.get("available") is False else ""
        print(f"  {check['status']:4}  {check['name']:28} {check['seconds']:7.1f} s{mark}")
    seconds = sum(check["seconds"] for check in report["checks"])
    verdict = "passed" if report["passed"] else "failed"
    print(f"  {verdict}, {len(report['checks'])} checks in {seconds:.1f} s" +
          (f", exit code {code}" if code is not None else ""))


def compare(expected_path, actual_path):
    expected, expected_code = load(expected_path)
    actual, actual_code = load(actual_path)
    faults = []
    expected_checks = {check["name"]: check for check in expected["checks"]}
    actual_checks = {check["name"]: check for check in actual["checks"]}
    if list(expected_checks) != list(actual_checks):
        faults.append(f"the checks differ: {list(expected_checks)} against {list(actual_checks)}")
    unavailable = []
    for name, check in actual_checks.items():
        if check.get("available") is False:
            unavailable.append(name)
            continue
        other = expected_checks.get(name)
        if other is None:
            continue
        if other["status"] != check["status"]:
            faults.append(f"{name}: {other['status']} against {check['status']}\n"
                          f"    expected: {other['detail']}\n    actual:   {check['detail']}")
    judged_unavailable = any(
        expected_checks.get(name, {}).get("status") == "fail" for name in unavailable)
    if expected["passed"] != actual["passed"] and not judged_unavailable:
        faults.append(f"the verdict: passed {expected['passed']} against {actual['passed']}")
    if expected_code is not None and actual_code is not None and expected_code != actual_code \
            and not judged_unavailable:
        faults.append(f"the exit code: {expected_code} against {actual_code}")
    for fault in faults:
        print("differs: " + fault, file=sys.stderr)
    compared = len(actual_checks) - len(unavailable)
    note = f"; not available there: {', '.join(unavailable)}" if unavailable else ""
    print(f"{compared} checks compared, {len(faults)} differences{note}")
    return 1 if faults else 0


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--show":
        show(arguments[1])
        return 0
    if len(arguments) == 2:
        return compare(arguments[0], arguments[1])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
