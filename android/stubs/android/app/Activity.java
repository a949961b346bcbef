package android.app;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public class Activity extends android.content.Context {
    public final void runOnUiThread(Runnable action) { throw new RuntimeException("stub"); }
    public final void requestPermissions(String[] permissions, int requestCode) { throw new RuntimeException("stub"); }
    public void finish() { throw new RuntimeException("stub"); }
}
