"""Holds ocrd-tool.json to OCR-D's schema for processors' descriptions (a copy in
testdata/ocrd-schema, its source noted there), and -J to the file's entry of the processor.

Usage: ocrd_tool_check.py OCRD_TOOL_JSON SCHEMA PROCESSOR
"""

import json
import subprocess
import sys

import jsonschema


def main(tool_path, schema_path, processor):
    with open(tool_path, encoding="utf-8") as f:
        tool = json.load(f)
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.validators.validator_for(schema)(
        schema, format_checker=jsonschema.FormatChecker())
    errors = sorted(validator.iter_errors(tool), key=lambda e: list(e.path))
    for error in errors:
        print("ocrd-tool.json: %s: %s" % ("/".join(map(str, error.path)) or "(root)", error.message))
    dumped = json.loads(subprocess.run([processor, "-J"], check=True, capture_output=True).stdout)
    if dumped != tool["tools"]["ocrd-segscore-evaluate"]:
        print("ocrd-segscore-evaluate -J is not ocrd-tool.json's entry of the processor")
        return 1
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
