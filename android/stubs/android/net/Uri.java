package android.net;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public abstract class Uri {
    public static Uri parse(String uriString) { throw new RuntimeException("stub"); }
    public abstract String getScheme();
}
