// The page's fixed sentences, spelt out once for every test that checks them.

export const SENTENCES = {
  protected:
    "This database may be password-protected, or it may be damaged: no records could be read from it. No password was tried — this tool never attempts to get past protection. If you know the password, opening the file in FileMaker and removing it would let this tool try again.",
  newer:
    "This file was saved by FileMaker 7 or later (the .fp7/.fmp12 family). This release reads the older FileMaker Pro 3–6 files (.fp3 and .fp5); the newer family is recognised but not yet read, and I'd rather tell you that than hand you half a database.",
  short:
    "There isn't enough in this file to be a FileMaker database — it may have been truncated or only partly copied.",
  foreign:
    "This doesn't look like a FileMaker database inside, whatever its name says — it may have been renamed, or saved by something else entirely.",
  other:
    "The file didn't read the way a FileMaker database normally does, so rather than guess at your records, the scan stopped.",
};
export const FAILURE_TITLE = "Sorry — I can't read this one, and don't worry, I haven't touched your original.";
export const REASSURANCE = "Your original file is exactly as it was — nothing has been changed.";
