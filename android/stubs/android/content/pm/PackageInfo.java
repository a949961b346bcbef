package android.content.pm;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public class PackageInfo {
    @Deprecated public int versionCode;
    public long getLongVersionCode() { throw new RuntimeException("stub"); }
}
